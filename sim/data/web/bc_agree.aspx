<!doctype html>
<html lang="ko"><head><meta charset="utf-8"><title>동의창</title>
<link rel="stylesheet" href="site.css"><script src="ov.js"></script></head>
<body>
<h1>실시간 방송 참여 동의</h1>
<p>실시간 방송에 참여하시면 매매 내역이 방송 화면에 표시됩니다. 동의하십니까?</p>
<p id="who"></p>
<button id="agree">동의합니다</button><button id="refuse">동의하지 않습니다</button><button id="close">닫기</button>
<script>
document.getElementById("who").textContent = "회원번호 " + OV.query("mbrno") + ", 행사 " + OV.query("evt_seq");
// The service records the answer (an agreement, or its withdrawal), then the program asks the
// relay server for the consent again.
function answer(yes) {
  var done = function () { OV.send({ CMD: 19 }); };
  fetch("bc_consent.aspx?mbrno=" + encodeURIComponent(OV.query("mbrno")) + "&answer=" + (yes ? "Y" : "N")).then(done, done);
}
document.getElementById("agree").addEventListener("click", function () { answer(true); });
document.getElementById("refuse").addEventListener("click", function () { answer(false); });
document.getElementById("close").addEventListener("click", function () { OV.send({ CMD: 28 }); });
</script>
</body></html>
