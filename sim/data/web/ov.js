// The service's page helper: the packet text the program's dialogs speak and the three calls of
// the dialog's window.external. A page shown outside the program (or from an address the program
// does not trust) has no window.external of ours: the calls then do nothing.
"use strict";
var OV = (function () {
  function ext(name) {
    var e = window.external;
    return e && typeof e[name] === "function" ? e[name].bind(e) : null;
  }
  function esc(v) { return String(v).replace(/</g, "\uFF1C").replace(/>/g, "\uFF1E"); }
  function packet(kind, tags) {
    var s = "<PKT><GBN>" + kind + "</GBN>";
    Object.keys(tags || {}).forEach(function (k) { s += "<" + k + ">" + esc(tags[k]) + "</" + k + ">"; });
    return s + "</PKT>";
  }
  function get(text, tag, def) {
    var open = "<" + tag + ">", close = "</" + tag + ">";
    var a = text.indexOf(open), b = text.indexOf(close);
    if (a < 0 || b < 0) return def === undefined ? "" : def;
    return a + open.length <= b ? text.substring(a + open.length, b) : "";
  }
  return {
    packet: packet,
    get: get,
    bridged: function () { return !!ext("JSPacket"); },
    send: function (tags) { var f = ext("JSPacket"); if (f) f(packet(1000, tags)); },
    callPacket: function () { var f = ext("CallPacket"); return f ? String(f()) : ""; },
    callValue: function (tag) { var f = ext("CallValue"); return f ? String(f(tag)) : ""; },
    query: function (name) { return new URLSearchParams(window.location.search).get(name) || ""; },
    // The heading's 닫기 closes the program's page window; outside the program it is not shown.
    closeButton: function (id) {
      var b = document.getElementById(id);
      if (!b) return;
      if (ext("JSPacket")) b.addEventListener("click", function () { OV.send({ CMD: 28 }); });
      else b.style.display = "none";
    }
  };
})();
