// The part of the Ext Core 3 library that the pages of the program's dialogs call, written for
// this program (the library itself is not shipped with it): Ext.onReady, Ext.get and Ext.fly (an
// element with dom, id, on, un, update, getValue, setValue, setStyle, addClass, removeClass,
// show, hide, setVisible), Ext.select (such elements, with each and on), Ext.apply, Ext.each,
// Ext.isEmpty and Ext.isArray. Loaded before ov.js.
"use strict";

var Ext = (function () {
  function El(dom) { this.dom = dom; this.id = dom.id; }
  El.prototype.on = function (name, fn, scope) {
    var self = this;
    var h = function (e) { return fn.call(scope || self, e, self.dom); };
    (this.handlers = this.handlers || []).push([name, fn, h]);
    this.dom.addEventListener(name, h, false);
    return this;
  };
  El.prototype.un = function (name, fn) {
    var keep = [];
    (this.handlers || []).forEach(function (x) {
      if (x[0] === name && x[1] === fn) this.dom.removeEventListener(name, x[2], false); else keep.push(x);
    }, this);
    this.handlers = keep;
    return this;
  };
  El.prototype.update = function (html) { this.dom.innerHTML = html; return this; };
  El.prototype.getValue = function (asNumber) {
    var v = this.dom.value;
    return asNumber ? parseInt(v, 10) : v;
  };
  El.prototype.setValue = function (v) { this.dom.value = v; return this; };
  El.prototype.setStyle = function (prop, value) {
    if (typeof prop === "string") this.dom.style[prop] = value;
    else for (var k in prop) this.dom.style[k] = prop[k];
    return this;
  };
  El.prototype.addClass = function (c) { this.dom.classList.add(c); return this; };
  El.prototype.removeClass = function (c) { this.dom.classList.remove(c); return this; };
  El.prototype.setVisible = function (v) { this.dom.style.display = v ? "" : "none"; return this; };
  El.prototype.show = function () { return this.setVisible(true); };
  El.prototype.hide = function () { return this.setVisible(false); };

  function Composite(list) { this.elements = list; }
  Composite.prototype.each = function (fn, scope) {
    this.elements.forEach(function (el, i) { fn.call(scope || el, el, this, i); }, this);
    return this;
  };
  Composite.prototype.on = function (name, fn, scope) {
    this.elements.forEach(function (el) { el.on(name, fn, scope); });
    return this;
  };
  Composite.prototype.getCount = function () { return this.elements.length; };

  function dom(ref) { return typeof ref === "string" ? document.getElementById(ref) : ref || null; }

  return {
    version: "3.0-ov",
    onReady: function (fn, scope) {
      if (document.readyState !== "loading") setTimeout(function () { fn.call(scope); }, 0);
      else document.addEventListener("DOMContentLoaded", function () { fn.call(scope); });
    },
    get: function (ref) { var d = dom(ref); return d ? new El(d) : null; },
    fly: function (ref) { var d = dom(ref); return d ? new El(d) : null; },
    select: function (selector, root) {
      var found = (dom(root) || document).querySelectorAll(selector);
      return new Composite(Array.prototype.map.call(found, function (d) { return new El(d); }));
    },
    apply: function (to, from, defaults) {
      if (defaults) Ext.apply(to, defaults);
      if (to && from) for (var k in from) to[k] = from[k];
      return to;
    },
    each: function (list, fn, scope) {
      if (list == null) return;
      if (!Ext.isArray(list)) list = [list];
      for (var i = 0; i < list.length; ++i) if (fn.call(scope || list[i], list[i], i, list) === false) return i;
    },
    isArray: function (v) { return Array.isArray(v); },
    isEmpty: function (v, allowBlank) {
      return v === null || v === undefined || (Array.isArray(v) && !v.length) || (!allowBlank && v === "");
    }
  };
})();
