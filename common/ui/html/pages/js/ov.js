// The program's page script for the pages of its HTML dialogs: the dialog's packet, the commands
// a page sends back, numbers, tick sizes and dates. window.external holds the dialog's calls on
// the program's own pages and on the service's pages; elsewhere these wrappers do nothing.
"use strict";

var OV_CMD = { CANCEL: 18, OK: 19, SETTINGS: 25, CLOSE_TRADE: 27, CLOSE: 28, ENGINE: 29, END: 30,
               MOVE: 110, TOP: 111, BOTTOM: 112, TOPLEFT: 113, BOTTOMRIGHT: 114, TOPRIGHT: 115,
               BOTTOMLEFT: 116, LEFT: 117, RIGHT: 118 };

function OVExternal(name) {
  var e = window.external;
  return e && typeof e[name] === "function" ? e[name] : null;
}
function JSPacket(text) { var f = OVExternal("JSPacket"); if (f) f(String(text)); }
function CallPacket() { var f = OVExternal("CallPacket"); return f ? String(f()) : ""; }
function CallValue(tag) { var f = OVExternal("CallValue"); return f ? String(f(String(tag))) : ""; }
function ServiceAddress() { var f = OVExternal("ServiceAddress"); return f ? String(f()) : ""; }

// A packet over a text: the first "<TAG>" and the first "</TAG>" give a value, as the program reads.
function OVPacket(text) { this.text = text || "<PKT><GBN>1000</GBN></PKT>"; }
OVPacket.prototype.get = function (tag, def) {
  var a = this.text.indexOf("<" + tag + ">"), b = this.text.indexOf("</" + tag + ">");
  if (a < 0 || b < 0) return def === undefined ? "" : def;
  a += tag.length + 2;
  return a <= b ? this.text.substring(a, b) : "";
};
OVPacket.prototype.getNumber = function (tag, def) { return OVNumber(this.get(tag, String(def || 0))); };
OVPacket.prototype.set = function (tag, value) {
  value = String(value);
  var cur = "<" + tag + ">" + this.get(tag, "") + "</" + tag + ">";
  var at = this.text.indexOf(cur);
  if (at >= 0 && value !== "") {
    this.text = this.text.substring(0, at) + "<" + tag + ">" + value + "</" + tag + ">" + this.text.substring(at + cur.length);
  } else {
    var end = this.text.lastIndexOf("</PKT>");
    if (end >= 0) this.text = this.text.substring(0, end) + "<" + tag + ">" + value + "</" + tag + ">" + this.text.substring(end);
  }
  return this;
};
// A command packet of kind 1000 to the dialog.
function OVCommand(cmd, tags) {
  var p = new OVPacket();
  p.set("CMD", cmd);
  Object.keys(tags || {}).forEach(function (k) { p.set(k, tags[k]); });
  JSPacket(p.text);
}

// Digits and '.' kept, a leading '-' negates.
function OVNumber(text) {
  text = String(text);
  var neg = /^\s*-/.test(text);
  var n = parseFloat(text.replace(/[^0-9.]/g, "")) || 0;
  return neg ? -n : n;
}
// Thousands separators; zero shows as nothing.
function OVFormat(n) {
  n = Number(n) || 0;
  if (n === 0) return "";
  var parts = String(Math.abs(n)).split(".");
  parts[0] = parts[0].replace(/\B(?=(\d{3})+(?!\d))/g, ",");
  return (n < 0 ? "-" : "") + parts.join(".");
}
// The tick size of a price in a market (0: 5 won; 2: up to 100 won; others up to 1,000 won).
function OVTick(price, market) {
  if (market === 0) return 5;
  if (price < 1000) return 1;
  if (price < 5000) return 5;
  if (price < 10000) return 10;
  if (price < 50000) return 50;
  if (market === 2 || price < 100000) return 100;
  if (price < 500000) return 500;
  return 1000;
}
function OVRoundToTick(price, market) { var t = OVTick(price, market); return Math.round(price / t) * t; }
// "YYYYMMDD" -> "YYYY-MM-DD".
function OVDate(text) {
  text = String(text);
  return text.length >= 8 ? text.substring(0, 4) + "-" + text.substring(4, 6) + "-" + text.substring(6, 8) : text;
}
// Addresses in a text become links (text is escaped first).
function OVAutoLink(text) {
  var esc = String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
  return esc.replace(/\bhttps?:\/\/[^\s<]+/g, function (u) { return '<a href="' + u + '" target="_blank">' + u + "</a>"; });
}
// No text selection outside input fields.
document.addEventListener("selectstart", function (e) {
  var t = e.target && e.target.nodeType === 1 ? e.target.tagName : "";
  if (t !== "INPUT" && t !== "TEXTAREA") e.preventDefault();
});
