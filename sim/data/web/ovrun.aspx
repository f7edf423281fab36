<!doctype html>
<html lang="ko"><head><meta charset="utf-8"><title>오르반트레이더</title>
<style>
body { margin: 0; font-family: "NanumGothic", sans-serif; background: #f4f6fa; color: #1d2a3c; }
.top { background: #23324a; color: #fff; padding: 18px 20px; }
.top h1 { margin: 0; font-size: 20px; }
.top p { margin: 6px 0 0; font-size: 12px; color: #b9c6da; }
.news { padding: 14px 20px; font-size: 13px; line-height: 1.7; }
.news h2 { font-size: 14px; margin: 0 0 6px; border-bottom: 1px solid #ccd4e0; padding-bottom: 4px; }
.news li { list-style: none; }
.news li:before { content: "· "; color: #e0a526; }
</style></head>
<body>
<div class="top"><h1>오르반트레이더 V2</h1><p>자동매매와 실전 연습을 한 곳에서</p></div>
<div class="news">
<h2>공지사항</h2>
<ul>
<li>프로그램을 시작하면 최신 버전으로 자동 업데이트됩니다.</li>
<li>자동매매 전략은 서버에 저장되어 어느 PC에서나 이어집니다.</li>
<li>호가플레이어로 지난 장을 다시 볼 수 있습니다.</li>
<li>문의: 원격지원 버튼을 눌러 상담원과 연결하십시오.</li>
</ul>
</div>
</body></html>
