// The browser client: builds the server's forms from their JSON, sends the user's actions back
// (with the values changed since the last one) and applies the answer: changed controls and
// commands (show, hide, close, dialog, focus, open a document, reload).
"use strict";

(function () {
  const EV = { click: 1, dblclick: 2, change: 4, timer: 8, key: 16, close: 32 };
  const desk = document.getElementById("desk");
  const ctls = new Map();      // id -> control record
  const pending = new Map();   // id -> value typed since the last event
  const queue = [];            // events waiting for the one in flight
  let token = "";
  let busy = false;
  let zTop = 10;
  let texts = { connErr: "Connection Error", retry: "Retrying..." };
  let focusAfterDialogs = 0;
  // Further control kinds (grids, trees, tabs, ...) register here from their own files:
  // MW.kinds[kind] = { create(x, p), props(x, p), command(x, c) }.
  const kinds = {};

  // --- talking to the server ---

  async function post(path, body) {
    const headers = { "Content-Type": "application/json" };
    if (token) headers["X-Token"] = token;
    return fetch(path, { method: "POST", headers, body: JSON.stringify(body), credentials: "same-origin" });
  }

  // An upload: the typed values go first as an event of their own, then the file.
  async function postFile(event, values) {
    if (Object.keys(values).length) await post("/api/event", { v: values, e: null });
    const data = new FormData();
    data.append("file", event.file, event.file.name);
    return fetch("/api/upload/" + event.id, { method: "POST", headers: { "X-Token": token }, body: data, credentials: "same-origin" });
  }

  async function boot() {
    let res;
    try {
      res = await post("/api/boot", {});
    } catch (e) {
      showOffline(true);
      setTimeout(boot, 2000);
      return;
    }
    showOffline(false);
    const a = await res.json();
    if (!res.ok) { if (a.restart) location.reload(); return; }
    token = a.token;
    texts = { connErr: a.connErr || texts.connErr, retry: a.retry || texts.retry };
    document.documentElement.lang = a.lang || "en";
    document.documentElement.dir = a.rtl ? "rtl" : "ltr";
    document.title = a.title || document.title;
    desk.textContent = "";
    apply(a);
  }

  // Queues a user action; actions go one at a time, in order.
  function send(event) {
    queue.push(event);
    pump();
  }

  async function pump() {
    if (busy || queue.length === 0) return;
    busy = true;
    const event = queue.shift();
    const values = {};
    for (const [id, v] of pending) values[id] = v;
    pending.clear();
    const body = { v: values, e: event };
    for (;;) {
      let res;
      try {
        res = event.file ? await postFile(event, values) : await post("/api/event", body);
      } catch (e) {
        showOffline(true);
        await new Promise((r) => setTimeout(r, 2000));
        continue;
      }
      showOffline(false);
      let a = null;
      try { a = await res.json(); } catch (e) { a = null; }
      if (res.status === 410 || (a && a.restart)) { location.reload(); return; }
      if (res.ok && a) apply(a);
      else console.warn("refused:", res.status, a && a.error);
      break;
    }
    busy = false;
    if (event.t === "timer") { const t = ctls.get(event.id); if (t) t.ticking = false; }
    pump();
  }

  function showOffline(on) {
    let bar = document.getElementById("mw-offline");
    if (!on) { if (bar) bar.remove(); return; }
    if (bar) return;
    bar = document.createElement("div");
    bar.id = "mw-offline";
    bar.className = "mw-offline";
    bar.textContent = texts.connErr + " — " + texts.retry;
    document.body.appendChild(bar);
  }

  // --- applying answers ---

  function apply(a) {
    for (const p of a.changes || []) upsert(p);
    for (const c of a.cmds || []) command(c);
    syncTimers();
  }

  function command(c) {
    switch (c.c) {
      case "show": {
        if (c.form) upsert(c.form);
        const f = ctls.get(c.form ? c.form.id : c.id);
        if (f) showForm(f, c.form ? !!c.form.modal : !!c.modal);
        break;
      }
      case "hide": { const f = ctls.get(c.id); if (f) hideForm(f); break; }
      case "front": { const f = ctls.get(c.id); if (f && f.shown) raise(f); break; }
      case "free": { const f = ctls.get(c.id); if (f) { hideForm(f); drop(f); f.win.remove(); } break; }
      case "remove": { const x = ctls.get(c.id); if (x) { drop(x); x.el.remove(); relayoutParentOf(x); } break; }
      case "focus": {
        // Under an open message box the control gets the focus once the box is closed.
        if (document.querySelector(".mw-dialog")) { focusAfterDialogs = c.id; break; }
        const x = ctls.get(c.id);
        if (x) setTimeout(() => focusCtl(x), 0);
        break;
      }
      case "dialog": dialog(c); break;
      case "open": window.open(c.url, "_blank", "noopener"); break;
      case "ctl": { const x = ctls.get(c.id); const k = x && kinds[x.kind]; if (k && k.command) k.command(x, c); break; }
      case "reload": location.reload(); break;
    }
  }

  function focusCtl(x) {
    const t = x.input || x.el;
    if (t && t.focus) t.focus();
  }

  function drop(x) {
    ctls.delete(x.id);
    pending.delete(x.id);
    if (x.timer) clearInterval(x.timer);
    for (const k of x.kids || []) { const c = ctls.get(k); if (c) drop(c); }
  }

  // Creates or updates a control (and the children it brings).
  function upsert(p) {
    let x = ctls.get(p.id);
    if (!x) {
      x = create(p);
      ctls.set(p.id, x);
    }
    const moved = x.p !== p.p || x.i !== p.i || x.al !== (p.al || "");
    setProps(x, p);
    if (p.ch) for (const c of p.ch) upsert(c);
    if (p.ch && x.zones) { x.kids = p.ch.map((c) => c.id); layout(x); }
    if (moved && p.p !== undefined) place(x, p);
    return x;
  }

  function place(x, p) {
    const old = x.p !== undefined ? ctls.get(x.p) : null;
    x.p = p.p; x.i = p.i; x.al = p.al || "";
    const parent = ctls.get(p.p);
    if (old && old !== parent && old.kids) old.kids = old.kids.filter((k) => k !== x.id);
    if (!parent) return;
    parent.kids = parent.kids || [];
    const at = parent.kids.indexOf(x.id);
    if (at >= 0) parent.kids.splice(at, 1);
    parent.kids.splice(Math.min(p.i || 0, parent.kids.length), 0, x.id);
    layout(parent);
    if (old && old !== parent) layout(old);
  }

  function relayoutParentOf(x) {
    const parent = ctls.get(x.p);
    if (parent && parent.kids) { parent.kids = parent.kids.filter((k) => k !== x.id); layout(parent); }
  }

  // Puts a container's children into its zones: top and bottom edges, left and right edges,
  // the client area, and free-standing controls at their position. Left and right follow the
  // reading direction, so a right-to-left form mirrors.
  function layout(parent) {
    const z = parent.zones;
    if (!z) return;
    const bottoms = [], rights = [];
    for (const id of parent.kids) {
      const c = ctls.get(id);
      if (!c || !c.el || c.kind === "timer") continue;
      switch (c.al) {
        case "top": z.top.appendChild(c.el); break;
        case "bottom": bottoms.push(c.el); break;
        case "left": z.left.appendChild(c.el); break;
        case "right": rights.push(c.el); break;
        case "client": z.client.appendChild(c.el); break;
        default: z.free.appendChild(c.el);
      }
    }
    for (const el of bottoms.reverse()) z.bottom.appendChild(el);
    for (const el of rights.reverse()) z.right.appendChild(el);
    if (parent.afterLayout) parent.afterLayout();
  }

  function zones(host) {
    const mk = (cls, into) => { const d = document.createElement("div"); d.className = cls; into.appendChild(d); return d; };
    const z = {};
    z.top = mk("z-top", host);
    const mid = mk("z-mid", host);
    z.left = mk("z-left", mid);
    z.client = mk("z-client", mid);
    z.right = mk("z-right", mid);
    z.bottom = mk("z-bottom", host);
    z.free = mk("z-free", host);
    return z;
  }

  function el(tag, cls) { const e = document.createElement(tag); if (cls) e.className = cls; return e; }

  function create(p) {
    const x = { id: p.id, kind: p.k, kids: [] };
    switch (p.k) {
      case "form": {
        x.win = el("div", "mw-window");
        x.win.style.display = "none";
        x.title = el("div", "mw-title");
        x.titleText = el("span", "mw-title-text");
        x.closeBtn = el("button", "mw-close");
        x.closeBtn.type = "button";
        x.closeBtn.setAttribute("aria-label", "Close");
        x.closeBtn.innerHTML = "&#x2715;";
        x.closeBtn.onclick = () => send({ t: "close", id: x.id });
        x.title.append(x.titleText, x.closeBtn);
        x.el = el("div", "mw-body mw-box");
        x.win.append(x.title, x.el);
        x.zones = zones(x.el);
        x.win.addEventListener("keydown", (e) => formKey(x, e));
        x.win.addEventListener("mousedown", () => { if (x.shown && !x.main) raise(x); });
        drag(x);
        desk.appendChild(x.win);
        break;
      }
      case "label": x.el = el("div", "mw-label"); break;
      case "edit":
      case "memo": {
        x.el = x.input = el(p.k === "memo" ? "textarea" : "input", "mw-edit");
        if (p.k === "edit") x.input.type = "text";
        x.input.addEventListener("beforeinput", (e) => {
          if (x.chars && e.data && [...e.data].some((ch) => !x.chars.includes(ch))) e.preventDefault();
        });
        x.input.addEventListener("input", () => {
          if (x.chars) {
            const kept = [...x.input.value].filter((ch) => x.chars.includes(ch) || (ch === "\n" && x.kind === "memo")).join("");
            if (kept !== x.input.value) x.input.value = kept;
          }
          pending.set(x.id, x.input.value);
        });
        x.input.addEventListener("change", () => { if (x.ev & EV.change) send({ t: "change", id: x.id }); });
        break;
      }
      case "button":
      case "speedbutton": {
        x.el = x.input = el("button", p.k === "button" ? "mw-button" : "mw-button mw-speed");
        x.el.type = "button";
        x.img = el("img", "mw-glyph");
        x.img.alt = "";
        x.cap = el("span", "mw-cap");
        x.el.append(x.img, x.cap);
        x.el.addEventListener("click", () => { if ((x.ev & EV.click) || x.mr) send({ t: "click", id: x.id }); });
        break;
      }
      case "checkbox":
      case "radio": {
        x.el = el("label", "mw-check");
        x.input = el("input");
        x.input.type = p.k === "radio" ? "checkbox" : "checkbox";
        if (p.k === "radio") { x.input.type = "radio"; x.el.classList.add("mw-radio"); }
        x.cap = el("span", "mw-cap");
        x.el.append(x.input, x.cap);
        x.input.addEventListener("click", (e) => { if (x.ro) e.preventDefault(); });
        x.input.addEventListener("change", () => {
          pending.set(x.id, x.input.checked);
          if (p.k === "radio") uncheckSiblings(x);
          if (x.ev & (EV.change | EV.click)) send({ t: "change", id: x.id });
        });
        break;
      }
      case "radiogroup": {
        x.el = el("fieldset", "mw-radiogroup");
        x.legend = el("legend");
        x.list = el("div", "mw-radios");
        x.el.append(x.legend, x.list);
        break;
      }
      case "combo":
      case "list": {
        x.el = x.input = el("select", p.k === "combo" ? "mw-combo" : "mw-list");
        if (p.k === "list") x.input.size = 2;
        x.input.addEventListener("change", () => {
          pending.set(x.id, x.input.selectedIndex);
          if (x.ev & EV.change) send({ t: "change", id: x.id });
        });
        x.input.addEventListener("click", () => { if (x.kind === "list" && (x.ev & EV.click)) send({ t: "click", id: x.id }); });
        break;
      }
      case "panel":
      case "groupbox": {
        x.el = el("div", p.k === "panel" ? "mw-panel mw-box" : "mw-group mw-box");
        x.cap = el("div", p.k === "panel" ? "mw-panel-cap" : "mw-group-cap");
        x.el.appendChild(x.cap);
        x.zones = zones(x.el);
        break;
      }
      case "image": x.el = el("div", "mw-image"); x.img = el("img"); x.img.alt = ""; x.el.appendChild(x.img); break;
      case "progress": x.el = el("div", "mw-progress"); x.bar = el("div", "mw-progress-bar"); x.el.appendChild(x.bar); break;
      case "urlframe": x.el = el("iframe", "mw-urlframe"); break;
      case "timer": x.el = null; break;
      default:
        if (kinds[p.k]) kinds[p.k].create(x, p);
        else x.el = el("div", "mw-unknown");
    }
    if (x.el && p.k !== "form") {
      x.el.addEventListener("click", (e) => {
        if (x.kind === "button" || x.kind === "speedbutton" || x.kind === "checkbox" || x.kind === "radio" || x.kind === "list") return;
        if (x.ev & EV.click) { e.stopPropagation(); send({ t: "click", id: x.id }); }
      });
      x.el.addEventListener("dblclick", (e) => { if (x.ev & EV.dblclick) { e.stopPropagation(); send({ t: "dblclick", id: x.id }); } });
    }
    return x;
  }

  function uncheckSiblings(x) {
    const parent = ctls.get(x.p);
    if (!parent) return;
    for (const k of parent.kids) {
      const s = ctls.get(k);
      if (s && s !== x && s.kind === "radio") s.input.checked = false;
    }
  }

  function setProps(x, p) {
    x.ev = p.ev || 0;
    x.name = p.n || "";
    const e = x.el;
    const cap = p.cap || "";
    if (x.kind === "timer") {
      x.ms = p.ms || 0;
      x.enabled = p.en !== false;
      return;
    }
    if (x.kind === "form") {
      x.main = !!p.main;
      x.modal = !!p.modal;
      x.titleText.textContent = cap;
      x.win.classList.toggle("mw-main", x.main);
      x.win.dir = p.rtl ? "rtl" : "ltr";
      if (x.main) { x.win.style.width = ""; x.win.style.height = ""; }
      else {
        x.el.style.width = (p.w || 600) + "px";
        x.el.style.height = (p.h || 400) + "px";
      }
      if (p.bg) x.el.style.backgroundColor = p.bg; else x.el.style.backgroundColor = "";
      font(x.el, p.f);
      x.act = p.act || 0;
      return;
    }
    e.style.display = p.vis === false ? "none" : "";
    const disabled = p.en === false;
    e.classList.toggle("mw-disabled", disabled);
    if (x.input && "disabled" in x.input) x.input.disabled = disabled;
    if (p.hint) e.title = p.hint; else e.removeAttribute("title");
    e.dataset.name = x.name;
    // Size and place: edges use one dimension, free-standing controls their position too.
    const al = p.al || "";
    e.classList.toggle("mw-fill", al === "client");
    e.style.position = al ? "" : "absolute";
    e.style.top = al ? "" : (p.y || 0) + "px";
    e.style.insetInlineStart = al ? "" : (p.x || 0) + "px";
    e.style.width = (al === "" || al === "left" || al === "right") && p.w ? p.w + "px" : "";
    e.style.height = (al === "" || al === "top" || al === "bottom") && p.h ? p.h + "px" : "";
    e.style.backgroundColor = p.bg || "";
    font(e, p.f);
    // Pictures and labels that answer a click show the hand.
    e.style.cursor = (x.kind === "image" || x.kind === "label") && (x.ev & EV.click) ? "pointer" : "";
    const ta = p.ta === "center" ? "center" : p.ta === "right" ? "end" : "start";
    switch (x.kind) {
      case "label":
        e.textContent = cap;
        e.style.textAlign = ta;
        e.classList.toggle("mw-wrap", !!p.wrap);
        break;
      case "edit":
      case "memo":
        if (x.input.value !== (p.text || "")) x.input.value = p.text || "";
        pending.delete(x.id);
        if (x.kind === "edit") x.input.type = p.pw ? "password" : "text";
        if (p.max) x.input.maxLength = p.max; else x.input.removeAttribute("maxlength");
        x.chars = p.chars ? [...p.chars] : null;
        x.input.readOnly = !!p.ro;
        x.input.style.textAlign = ta;
        if (x.kind === "memo") x.input.wrap = p.nowrap ? "off" : "soft";
        break;
      case "button":
      case "speedbutton":
        x.cap.textContent = cap;
        x.mr = !!p.mr;
        if (p.img) { x.img.src = p.img; x.img.style.display = ""; } else { x.img.removeAttribute("src"); x.img.style.display = "none"; }
        e.classList.toggle("mw-icon-only", !!p.img && !cap);
        break;
      case "checkbox":
      case "radio":
        x.cap.textContent = cap;
        x.input.checked = !!p.chk;
        x.ro = !!p.ro;
        if (x.kind === "radio") x.input.name = "g" + p.p;
        pending.delete(x.id);
        break;
      case "radiogroup": {
        x.legend.textContent = cap;
        x.list.textContent = "";
        x.list.style.gridTemplateColumns = "repeat(" + (p.cols || 1) + ", minmax(0, 1fr))";
        (p.items || []).forEach((text, i) => {
          const l = el("label", "mw-check mw-radio");
          const r = el("input");
          r.type = "radio";
          r.name = "rg" + x.id;
          r.checked = i === p.idx;
          r.disabled = disabled;
          r.addEventListener("change", () => {
            pending.set(x.id, i);
            if (x.ev & (EV.change | EV.click)) send({ t: "change", id: x.id });
          });
          const s = el("span", "mw-cap");
          s.textContent = text;
          l.append(r, s);
          x.list.appendChild(l);
        });
        pending.delete(x.id);
        break;
      }
      case "combo":
      case "list": {
        const items = p.items || [];
        const same = x.items && x.items.length === items.length && x.items.every((v, i) => v === items[i]);
        if (!same) {
          x.input.textContent = "";
          for (const t of items) { const o = el("option"); o.textContent = t; x.input.appendChild(o); }
          x.items = items;
        }
        x.input.selectedIndex = p.idx === undefined ? -1 : p.idx;
        pending.delete(x.id);
        break;
      }
      case "panel":
      case "groupbox":
        x.cap.textContent = cap;
        x.cap.style.display = cap ? "" : "none";
        x.cap.style.textAlign = ta;
        e.classList.toggle("mw-border", !!p.border);
        e.classList.toggle("mw-bar", !!p.bar);
        break;
      case "image":
        if (p.src) { if (x.img.getAttribute("src") !== p.src) x.img.src = p.src; x.img.style.display = ""; }
        else { x.img.removeAttribute("src"); x.img.style.display = "none"; }
        x.img.className = p.stretch ? (p.prop ? "fit-contain" : "fit-fill") : p.center ? "fit-center" : "";
        break;
      case "urlframe":
        if ((x.el.getAttribute("src") || "") !== (p.url || "")) {
          if (p.url) x.el.src = p.url; else x.el.removeAttribute("src");
        }
        break;
      default: { const k = kinds[x.kind]; if (k && k.props) k.props(x, p); break; }
      case "progress": {
        const span = (p.max || 0) - (p.min || 0);
        const pct = span > 0 ? Math.max(0, Math.min(100, (100 * ((p.pos || 0) - (p.min || 0))) / span)) : 0;
        x.bar.style.width = pct + "%";
        break;
      }
    }
  }

  function font(e, f) {
    e.style.fontFamily = f && f.fam ? "\"" + f.fam + "\", var(--font)" : "";
    e.style.fontSize = f && f.sz ? f.sz + "px" : "";
    e.style.fontWeight = f && f.b ? "bold" : "";
    e.style.fontStyle = f && f.i ? "italic" : "";
    e.style.textDecoration = f && f.u ? "underline" : "";
    e.style.color = f && f.c ? f.c : "";
  }

  // --- forms as windows ---

  function showForm(f, modal) {
    f.shown = true;
    f.modal = modal;
    f.win.style.display = "";
    if (f.main) {
      f.win.style.zIndex = 1;
    } else {
      if (modal && !f.mask) { f.mask = el("div", "mw-mask"); desk.appendChild(f.mask); }
      if (!modal && f.mask) { f.mask.remove(); f.mask = null; }
      if (!f.placed) center(f);
      raise(f);
    }
    const a = f.act && ctls.get(f.act);
    setTimeout(() => { if (a) focusCtl(a); else firstFocus(f); }, 0);
  }

  function firstFocus(f) {
    const t = f.el.querySelector("input:not([disabled]):not([readonly]), textarea:not([disabled]), select:not([disabled]), button:not([disabled])");
    if (t && !f.main) t.focus();
  }

  function hideForm(f) {
    f.shown = false;
    f.win.style.display = "none";
    if (f.mask) { f.mask.remove(); f.mask = null; }
  }

  function raise(f) {
    if (f.mask) f.mask.style.zIndex = ++zTop;
    f.win.style.zIndex = ++zTop;
  }

  function center(f) {
    f.placed = true;
    const w = f.win.offsetWidth, h = f.win.offsetHeight;
    f.win.style.left = Math.max(8, (window.innerWidth - w) / 2) + "px";
    f.win.style.top = Math.max(8, (window.innerHeight - h) / 3) + "px";
  }

  function drag(f) {
    f.title.addEventListener("pointerdown", (e) => {
      if (f.main || e.target === f.closeBtn) return;
      const r = f.win.getBoundingClientRect();
      const dx = e.clientX - r.left, dy = e.clientY - r.top;
      const move = (m) => {
        f.win.style.left = Math.max(0, Math.min(window.innerWidth - 60, m.clientX - dx)) + "px";
        f.win.style.top = Math.max(0, Math.min(window.innerHeight - 40, m.clientY - dy)) + "px";
      };
      const up = () => { document.removeEventListener("pointermove", move); document.removeEventListener("pointerup", up); };
      document.addEventListener("pointermove", move);
      document.addEventListener("pointerup", up);
    });
  }

  function formKey(f, e) {
    if (e.key !== "Enter" && e.key !== "Escape") return;
    if (e.key === "Enter" && (e.target.tagName === "TEXTAREA" || e.target.tagName === "BUTTON")) return;
    if (document.querySelector(".mw-dialog")) return;
    if (f.ev & EV.key) {
      e.preventDefault();
      // A typed value goes with the key (the edit's change event may not have fired yet).
      if (e.target.tagName === "INPUT" || e.target.tagName === "SELECT") e.target.dispatchEvent(new Event("change"));
      send({ t: "key", id: f.id, k: e.key, s: (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) });
    }
  }

  // --- timers run here and fire on the server ---

  function syncTimers() {
    for (const x of ctls.values()) {
      if (x.kind !== "timer") continue;
      const form = formOf(x);
      const run = x.enabled && x.ms > 0 && (x.ev & EV.timer) && form && form.shown;
      if (run && (!x.timer || x.timerMs !== x.ms)) {
        if (x.timer) clearInterval(x.timer);
        x.timerMs = x.ms;
        x.timer = setInterval(() => {
          if (x.ticking) return;  // one tick at a time
          x.ticking = true;
          send({ t: "timer", id: x.id });
        }, x.ms);
      } else if (!run && x.timer) {
        clearInterval(x.timer);
        x.timer = null;
      }
    }
  }

  function formOf(x) {
    let c = x;
    while (c && c.kind !== "form") c = ctls.get(c.p);
    return c;
  }

  // --- message boxes ---

  const icons = { error: "\u2715", info: "i", warning: "!", question: "?" };

  function dialog(d) {
    const mask = el("div", "mw-mask mw-dialog-mask");
    mask.style.zIndex = ++zTop;
    const box = el("div", "mw-dialog mw-kind-" + d.kind);
    box.dir = d.rtl ? "rtl" : "ltr";
    box.setAttribute("role", d.kind === "question" ? "alertdialog" : "dialog");
    box.style.zIndex = ++zTop;
    const title = el("div", "mw-dialog-title");
    title.textContent = d.title;
    const body = el("div", "mw-dialog-body");
    const icon = el("div", "mw-dialog-icon");
    icon.textContent = icons[d.kind] || "i";
    const text = el("div", "mw-dialog-text");
    text.textContent = d.text;
    body.append(icon, text);
    const bar = el("div", "mw-dialog-buttons");
    let def = null;
    const answer = (r) => {
      mask.remove();
      box.remove();
      send({ t: "dialog", id: d.id, r });
      const x = focusAfterDialogs && !document.querySelector(".mw-dialog") && ctls.get(focusAfterDialogs);
      if (x) { focusAfterDialogs = 0; focusCtl(x); }
    };
    for (const b of d.buttons) {
      const btn = el("button", "mw-button" + (b.r === d.def ? " mw-default" : ""));
      btn.type = "button";
      btn.textContent = b.cap;
      btn.dataset.result = b.r;
      btn.onclick = () => answer(b.r);
      bar.appendChild(btn);
      if (b.r === d.def) def = btn;
    }
    box.addEventListener("keydown", (e) => {
      if (e.key === "Escape") {
        e.preventDefault();
        const has = (r) => d.buttons.some((b) => b.r === r);
        answer(has(2) ? 2 : has(7) ? 7 : d.buttons[0].r);
      } else if (e.key === "Tab") {
        // Keep the focus inside the box.
        const btns = [...bar.querySelectorAll("button")];
        const i = btns.indexOf(document.activeElement);
        e.preventDefault();
        btns[(i + (e.shiftKey ? btns.length - 1 : 1)) % btns.length].focus();
      }
    });
    box.append(title, body, bar);
    desk.append(mask, box);
    setTimeout(() => (def || bar.firstChild).focus(), 0);
  }

  window.MW = { kinds, send, el, zones, layout, font, pending, ctls, formOf, focusCtl, raise, get zTop() { return ++zTop; } };
  // After the other client files (loaded after this one) have registered their kinds.
  document.addEventListener("DOMContentLoaded", boot);
})();
