// The browser side of the data-aware controls, grids, page controls, trees, menus, pickers and
// the upload dialog. Each kind registers with the client (MW.kinds) and talks to its control on
// the server through the control's own events ({t: "x", id, n: name, a: args}) and commands.
"use strict";

(function () {
  const MW = window.MW;
  const { kinds, send, el, zones, pending, ctls } = MW;
  const EV = { click: 1, dblclick: 2, change: 4, timer: 8, key: 16 };
  const rtl = () => document.documentElement.dir === "rtl";
  const ev = (x, n, a) => send({ t: "x", id: x.id, n, a: a || {} });

  // --- lookup combo ---

  kinds.lookup = {
    create(x) {
      x.el = x.input = el("select", "mw-combo");
      x.input.addEventListener("change", () => {
        pending.set(x.id, x.input.selectedIndex);
        send({ t: "change", id: x.id });
      });
    },
    props(x, p) {
      if (p.items) {
        x.input.textContent = "";
        for (const t of p.items) { const o = el("option"); o.textContent = t; x.input.appendChild(o); }
      }
      x.input.selectedIndex = p.idx === undefined ? -1 : p.idx;
      const ro = !!p.ro;
      x.input.classList.toggle("mw-readonly", ro);
      if (ro) x.input.disabled = true;
      pending.delete(x.id);
    },
  };

  // --- page control ---

  function rebuildTabs(x) {
    if (!x.strip) return;
    x.strip.textContent = "";
    let i = 0;
    for (const k of x.kids) {
      const s = ctls.get(k);
      if (!s || s.kind !== "tabsheet") continue;
      const index = i++;
      const active = s.id === x.act;
      if (s.el) s.el.style.display = active && !s.hidden ? "" : "none";
      const b = el("button", "mw-tab" + (active ? " mw-tab-active" : ""));
      b.type = "button";
      b.setAttribute("role", "tab");
      b.setAttribute("aria-selected", active ? "true" : "false");
      b.textContent = s.cap || "";
      b.dataset.name = s.name || "";
      if (s.tv === false || s.hidden) b.style.display = "none";
      b.disabled = !!s.off;
      b.onclick = () => { if (!active) ev(x, "tab", { i: index }); };
      x.strip.appendChild(b);
    }
  }

  kinds.pages = {
    create(x) {
      x.el = el("div", "mw-pages");
      x.strip = el("div", "mw-tabs");
      x.strip.setAttribute("role", "tablist");
      x.body = el("div", "mw-pages-body mw-box");
      x.el.append(x.strip, x.body);
      x.zones = zones(x.body);
      x.afterLayout = () => rebuildTabs(x);
    },
    props(x, p) { x.act = p.act || 0; rebuildTabs(x); },
  };

  kinds.tabsheet = {
    create(x) { x.el = el("div", "mw-tabsheet mw-box"); x.zones = zones(x.el); },
    props(x, p) {
      x.cap = p.cap || "";
      x.tv = p.tv;
      x.hidden = p.vis === false;
      x.off = p.en === false;
      const parent = ctls.get(p.p);
      if (parent && parent.kind === "pages") rebuildTabs(parent);
    },
  };

  // --- tree ---

  function treeRender(x) {
    const scroll = x.el.scrollTop;
    x.el.textContent = "";
    x.order = [];
    const list = (nodes, level) => {
      const ul = el("ul", "mw-tree-list");
      ul.setAttribute("role", level ? "group" : "tree");
      for (const n of nodes) {
        const li = el("li", "mw-tree-item");
        const row = el("div", "mw-tree-row" + (n.n === x.sel ? " mw-tree-sel" : ""));
        row.style.paddingInlineStart = 6 + level * 18 + "px";
        row.dataset.node = n.n;
        const tog = el("span", "mw-tree-toggle");
        const open = n.x !== false;
        if (n.k) {
          tog.textContent = open ? "\u25BE" : rtl() ? "\u25C2" : "\u25B8";
          tog.onclick = (e) => {
            e.stopPropagation();
            n.x = !open;
            ev(x, "exp", { n: n.n, e: !open });
            treeRender(x);
          };
        }
        const label = el("span", "mw-tree-text");
        label.textContent = n.t;
        row.append(tog, label);
        li.appendChild(row);
        x.order.push(n.n);
        if (n.k && open) li.appendChild(list(n.k, level + 1));
        ul.appendChild(li);
      }
      return ul;
    };
    x.el.appendChild(list(x.nodes || [], 0));
    x.el.scrollTop = scroll;
  }

  function treeSelect(x, n) {
    if (!n || n === x.sel) return;
    x.sel = n;
    treeRender(x);
    const row = x.el.querySelector('[data-node="' + n + '"]');
    if (row) row.scrollIntoView({ block: "nearest" });
    ev(x, "sel", { n });
  }

  kinds.tree = {
    create(x) {
      x.el = el("div", "mw-tree");
      x.el.tabIndex = 0;
      x.el.addEventListener("click", (e) => {
        const row = e.target.closest(".mw-tree-row");
        if (row) treeSelect(x, +row.dataset.node);
      });
      x.el.addEventListener("dblclick", (e) => {
        const row = e.target.closest(".mw-tree-row");
        if (row) { e.stopPropagation(); ev(x, "dbl", { n: +row.dataset.node }); }
      });
      x.el.addEventListener("keydown", (e) => {
        const at = x.order.indexOf(x.sel);
        if (e.key === "ArrowDown") { e.preventDefault(); treeSelect(x, x.order[Math.min(x.order.length - 1, at + 1)]); }
        else if (e.key === "ArrowUp") { e.preventDefault(); treeSelect(x, x.order[Math.max(0, at - 1)]); }
      });
    },
    props(x, p) { x.nodes = p.nodes || []; x.sel = p.sel || 0; treeRender(x); },
  };

  // --- menus ---

  let openMenus = [];
  function closeMenus() { for (const m of openMenus) m.remove(); openMenus = []; }
  document.addEventListener("mousedown", (e) => { if (!e.target.closest(".mw-menu, .mw-menubar")) closeMenus(); });
  document.addEventListener("keydown", (e) => { if (e.key === "Escape" && openMenus.length) { e.stopPropagation(); closeMenus(); } }, true);

  // Opens a list of items at a screen position; `depth` closes the deeper lists first.
  function openMenu(x, items, left, top, depth) {
    while (openMenus.length > depth) openMenus.pop().remove();
    const box = el("div", "mw-menu");
    box.dir = rtl() ? "rtl" : "ltr";
    box.style.zIndex = MW.zTop;
    for (const it of items) {
      if (it.vis === false) continue;
      if (it.t === "-") { box.appendChild(el("div", "mw-menu-sep")); continue; }
      const row = el("button", "mw-menu-item" + (it.chk ? " mw-menu-checked" : ""));
      row.type = "button";
      row.disabled = it.en === false;
      const mark = el("span", "mw-menu-mark");
      mark.textContent = it.chk ? "\u2713" : "";
      const text = el("span", "mw-menu-text");
      text.textContent = it.t;
      row.append(mark, text);
      if (it.k) {
        const arrow = el("span", "mw-menu-arrow");
        arrow.textContent = rtl() ? "\u25C2" : "\u25B8";
        row.appendChild(arrow);
        const sub = () => {
          const r = row.getBoundingClientRect();
          openMenu(x, it.k, rtl() ? r.left : r.right, r.top, depth + 1);
        };
        row.addEventListener("mouseenter", sub);
        row.addEventListener("click", sub);
      } else {
        row.addEventListener("mouseenter", () => { while (openMenus.length > depth + 1) openMenus.pop().remove(); });
        row.addEventListener("click", () => { closeMenus(); ev(x, "item", { m: it.m }); });
      }
      box.appendChild(row);
    }
    document.body.appendChild(box);
    openMenus.push(box);
    const w = box.offsetWidth, h = box.offsetHeight;
    let l = rtl() ? left - w : left;
    l = Math.max(4, Math.min(window.innerWidth - w - 4, l));
    box.style.left = l + "px";
    box.style.top = Math.max(4, Math.min(window.innerHeight - h - 4, top)) + "px";
    const first = box.querySelector("button:not([disabled])");
    if (first && depth === 0) first.focus();
    return box;
  }

  kinds.mainmenu = {
    create(x) { x.el = el("div", "mw-menubar"); x.el.setAttribute("role", "menubar"); },
    props(x, p) {
      x.items = p.items || [];
      x.el.textContent = "";
      for (const it of x.items) {
        if (it.vis === false || it.t === "-") continue;
        const b = el("button", "mw-menubar-item");
        b.type = "button";
        b.textContent = it.t;
        b.disabled = it.en === false;
        b.dataset.name = "m" + it.m;
        b.onclick = () => {
          if (!it.k) { closeMenus(); ev(x, "item", { m: it.m }); return; }
          const r = b.getBoundingClientRect();
          openMenu(x, it.k, rtl() ? r.right : r.left, r.bottom + 2, 0);
        };
        x.el.appendChild(b);
      }
    },
  };

  let mouse = { x: 100, y: 100 };
  document.addEventListener("mousemove", (e) => { mouse = { x: e.clientX, y: e.clientY }; }, { passive: true });
  document.addEventListener("contextmenu", (e) => {
    for (const x of ctls.values()) {
      if (x.kind !== "popupmenu" || !x.targets) continue;
      for (const t of x.targets) {
        const c = ctls.get(t);
        if (c && c.el && c.el.contains(e.target)) {
          e.preventDefault();
          openMenu(x, x.items, e.clientX, e.clientY, 0);
          return;
        }
      }
    }
  });

  kinds.popupmenu = {
    create(x) { x.el = el("div", "mw-hidden"); },
    props(x, p) { x.el.style.display = "none"; x.items = p.items || []; x.targets = p.for || []; },
    command(x, c) {
      if (c.op !== "popup") return;
      const at = c.at && ctls.get(c.at);
      if (at && at.el) { const r = at.el.getBoundingClientRect(); openMenu(x, x.items, rtl() ? r.right : r.left, r.bottom, 0); }
      else openMenu(x, x.items, mouse.x, mouse.y, 0);
    },
  };

  // --- date and time pickers ---

  const dayMs = 86400000;
  function isoDate(d) { return d.toISOString().slice(0, 10); }

  function openCalendar(x) {
    closeCalendar();
    const lang = (document.documentElement.lang || "en") + "-u-nu-latn";
    const box = el("div", "mw-calendar");
    box.dir = rtl() ? "rtl" : "ltr";
    box.style.zIndex = MW.zTop;
    let shown = new Date((x.iso || isoDate(new Date())) + "T00:00:00Z");
    shown = new Date(Date.UTC(shown.getUTCFullYear(), shown.getUTCMonth(), 1));
    const draw = () => {
      box.textContent = "";
      const head = el("div", "mw-cal-head");
      const prev = el("button", "mw-cal-nav"); prev.type = "button"; prev.textContent = rtl() ? "\u203A" : "\u2039";
      const next = el("button", "mw-cal-nav"); next.type = "button"; next.textContent = rtl() ? "\u2039" : "\u203A";
      const title = el("div", "mw-cal-title");
      title.textContent = new Intl.DateTimeFormat(lang, { month: "long", year: "numeric", timeZone: "UTC" }).format(shown);
      prev.onclick = () => { shown = new Date(Date.UTC(shown.getUTCFullYear(), shown.getUTCMonth() - 1, 1)); draw(); };
      next.onclick = () => { shown = new Date(Date.UTC(shown.getUTCFullYear(), shown.getUTCMonth() + 1, 1)); draw(); };
      head.append(prev, title, next);
      const grid = el("div", "mw-cal-grid");
      const wd = new Intl.DateTimeFormat(lang, { weekday: "narrow", timeZone: "UTC" });
      for (let i = 0; i < 7; i++) {
        const h = el("div", "mw-cal-wd");
        h.textContent = wd.format(new Date(Date.UTC(2024, 2, 3 + i)));  // a Sunday first
        grid.appendChild(h);
      }
      const first = shown.getUTCDay();
      for (let i = 0; i < first; i++) grid.appendChild(el("div"));
      const days = new Date(Date.UTC(shown.getUTCFullYear(), shown.getUTCMonth() + 1, 0)).getUTCDate();
      for (let d = 1; d <= days; d++) {
        const day = new Date(shown.getTime() + (d - 1) * dayMs);
        const b = el("button", "mw-cal-day" + (isoDate(day) === x.iso ? " mw-cal-sel" : "") +
          (isoDate(day) === isoDate(new Date()) ? " mw-cal-today" : ""));
        b.type = "button";
        b.textContent = d;
        b.onclick = () => { closeCalendar(); ev(x, "pick", { d: isoDate(day) }); };
        grid.appendChild(b);
      }
      box.append(head, grid);
    };
    draw();
    document.body.appendChild(box);
    const r = x.el.getBoundingClientRect();
    const w = box.offsetWidth, h = box.offsetHeight;
    let left = rtl() ? r.right - w : r.left;
    left = Math.max(4, Math.min(window.innerWidth - w - 4, left));
    let top = r.bottom + 4;
    if (top + h > window.innerHeight - 4) top = Math.max(4, r.top - h - 4);
    box.style.left = left + "px";
    box.style.top = top + "px";
    openCal = box;
  }
  let openCal = null;
  function closeCalendar() { if (openCal) { openCal.remove(); openCal = null; } }
  document.addEventListener("mousedown", (e) => {
    if (openCal && !e.target.closest(".mw-calendar, .mw-picker-btn")) closeCalendar();
  });

  kinds.picker = {
    create(x) {
      x.el = el("div", "mw-picker");
      x.input = el("input", "mw-edit");
      x.input.type = "text";
      x.btn = el("button", "mw-picker-btn");
      x.btn.type = "button";
      x.btn.tabIndex = -1;
      x.btn.setAttribute("aria-label", "Calendar");
      x.el.append(x.input, x.btn);
      x.input.addEventListener("input", () => pending.set(x.id, x.input.value));
      x.input.addEventListener("change", () => send({ t: "change", id: x.id }));
      x.input.addEventListener("keydown", (e) => {
        if (e.key === "ArrowDown" && e.altKey && x.pk === "date") { e.preventDefault(); openCalendar(x); }
      });
      x.btn.onclick = () => { if (openCal) closeCalendar(); else if (!x.ro && !x.input.disabled) openCalendar(x); };
    },
    props(x, p) {
      x.pk = p.pk;
      x.iso = p.iso;
      x.ro = !!p.ro;
      if (x.input.value !== (p.text || "")) x.input.value = p.text || "";
      pending.delete(x.id);
      x.input.readOnly = x.ro;
      x.btn.style.display = p.pk === "date" ? "" : "none";
      x.btn.disabled = x.ro || p.en === false;
    },
  };

  // --- upload dialog ---

  function uploadDialog(x) {
    closeUpload(x);
    const t = x.tx || {};
    const mask = el("div", "mw-mask");
    mask.style.zIndex = MW.zTop;
    const box = el("div", "mw-dialog mw-upload");
    box.dir = rtl() ? "rtl" : "ltr";
    box.style.zIndex = MW.zTop;
    const title = el("div", "mw-dialog-title");
    title.textContent = t.title || "";
    const body = el("div", "mw-upload-body");
    const file = el("input");
    file.type = "file";
    file.style.display = "none";
    if (x.accept) file.accept = x.accept.split(", ").join(",");
    const pick = el("button", "mw-button mw-speed");
    pick.type = "button";
    pick.textContent = t.browse || "Browse...";
    pick.onclick = () => file.click();
    const name = el("div", "mw-upload-name");
    name.textContent = t.none || "";
    const status = el("div", "mw-upload-status");
    file.onchange = () => { name.textContent = file.files[0] ? file.files[0].name : t.none || ""; status.textContent = ""; };
    const row = el("div", "mw-upload-row");
    row.append(pick, name);
    body.append(row, status);
    const bar = el("div", "mw-dialog-buttons");
    const ok = el("button", "mw-button mw-default");
    ok.type = "button";
    ok.textContent = t.upload || "Upload";
    const cancel = el("button", "mw-button");
    cancel.type = "button";
    cancel.textContent = t.cancel || "Cancel";
    ok.onclick = () => {
      const f = file.files[0];
      if (!f) { file.click(); return; }
      status.textContent = t.sending || "";
      ok.disabled = true;
      if (x.max && f.size > x.max) ev(x, "upload", { name: f.name, size: f.size });
      else send({ t: "x", id: x.id, n: "upload", file: f });
    };
    cancel.onclick = () => { closeUpload(x); ev(x, "cancel"); };
    box.addEventListener("keydown", (e) => { if (e.key === "Escape") { e.preventDefault(); cancel.onclick(); } });
    bar.append(ok, cancel);
    box.append(title, body, bar, file);
    document.getElementById("desk").append(mask, box);
    x.dialog = { mask, box, ok, status };
    setTimeout(() => pick.focus(), 0);
  }

  function closeUpload(x) {
    if (!x.dialog) return;
    x.dialog.mask.remove();
    x.dialog.box.remove();
    x.dialog = null;
  }

  kinds.upload = {
    create(x) { x.el = el("div", "mw-hidden"); },
    props(x, p) { x.el.style.display = "none"; x.tx = p.tx; x.max = p.max || 0; x.accept = p.accept || ""; },
    command(x, c) {
      if (c.op === "open") uploadDialog(x);
      else if (c.op === "done") closeUpload(x);
      else if (c.op === "failed" && x.dialog) { x.dialog.ok.disabled = false; x.dialog.status.textContent = ""; }
    },
  };

  // --- grids ---

  const ROW_H = 30;
  const PAGE = 100;

  function gridCreate(x, strings) {
    x.strings = strings;
    x.cache = new Map();
    x.rowEls = new Map();
    x.dirty = new Set();
    x.asked = new Set();
    x.sel = new Set();
    x.cols = [];
    x.n = 0; x.cur = -1; x.col = 0; x.ver = 0;
    x.el = el("div", "mw-grid");
    x.el.tabIndex = 0;
    x.head = el("div", "mw-grid-head");
    x.headRow = el("div", "mw-grid-headrows");
    x.head.appendChild(x.headRow);
    x.body = el("div", "mw-grid-body");
    x.canvas = el("div", "mw-grid-canvas");
    x.body.appendChild(x.canvas);
    x.maskEl = el("div", "mw-grid-mask");
    x.el.append(x.head, x.body, x.maskEl);
    x.body.addEventListener("scroll", () => {
      x.head.scrollLeft = x.body.scrollLeft;
      render(x);
    }, { passive: true });
    x.canvas.addEventListener("mousedown", (e) => gridMouse(x, e));
    x.canvas.addEventListener("dblclick", (e) => gridDbl(x, e));
    x.el.addEventListener("keydown", (e) => gridKey(x, e));
    new ResizeObserver(() => render(x)).observe(x.body);
  }

  const colIndex = (x, real) => x.cols.findIndex((c) => c.i === real);
  const editableCol = (x, j) => j >= 0 && !x.ro && x.cols[j] && !x.cols[j].ro && !x.strings;
  // Display row d as the server counts rows (a string grid counts its title rows too).
  const serverRow = (x, d) => (x.strings ? d + x.fr : d);

  function totalWidth(x) { return x.cols.reduce((s, c) => s + c.w, 0); }

  function drawHead(x) {
    x.headRow.textContent = "";
    const rows = x.strings ? x.titles : [x.cols.map((c) => c.t)];
    for (const texts of rows) {
      const r = el("div", "mw-grid-headrow");
      r.style.width = totalWidth(x) + "px";
      x.cols.forEach((c, j) => {
        const th = el("div", "mw-grid-th");
        th.style.width = c.w + "px";
        th.textContent = texts[j] || "";
        th.style.textAlign = c.a === "center" ? "center" : c.a === "right" ? "end" : "start";
        if (c.tbg) th.style.backgroundColor = c.tbg;
        MW.font(th, c.tf);
        r.appendChild(th);
      });
      x.headRow.appendChild(r);
    }
    x.head.style.display = rows.length ? "" : "none";
  }

  function buildRow(x, d, cells) {
    const r = el("div", "mw-grid-row");
    r.style.top = d * ROW_H + "px";
    r.style.width = totalWidth(x) + "px";
    r.dataset.d = d;
    x.cols.forEach((c, j) => {
      const td = el("div", "mw-grid-td");
      td.style.width = c.w + "px";
      td.dataset.j = j;
      td.style.textAlign = c.a === "center" ? "center" : c.a === "right" ? "end" : "start";
      if (c.bg) td.style.backgroundColor = c.bg;
      MW.font(td, c.f);
      if (x.strings && j < x.fc) td.classList.add("mw-grid-fixed");
      if (!cells) {
        td.classList.add("mw-grid-wait");
      } else if (c.k === "b") {
        const box = el("span", "mw-grid-chk" + (cells[j] === "1" ? " mw-on" : "") + (editableCol(x, j) ? " mw-edit-chk" : ""));
        box.setAttribute("role", "checkbox");
        box.setAttribute("aria-checked", cells[j] === "1" ? "true" : "false");
        td.appendChild(box);
      } else {
        td.textContent = cells[j];
      }
      r.appendChild(td);
    });
    if (x.editing && x.editing.d === d) {
      const td = r.children[x.editing.j];
      if (td) { td.textContent = ""; td.appendChild(x.editing.input); td.classList.add("mw-grid-editing"); }
    }
    return r;
  }

  function rowCells(x, d) { return x.strings ? x.cells[d + x.fr] : x.cache.get(d); }

  function render(x) {
    x.canvas.style.height = x.n * ROW_H + "px";
    x.canvas.style.width = totalWidth(x) + "px";
    const top = x.body.scrollTop, h = x.body.clientHeight || 300;
    const first = Math.max(0, Math.floor(top / ROW_H) - 4);
    const last = Math.min(x.n - 1, Math.ceil((top + h) / ROW_H) + 4);
    for (const [d, r] of x.rowEls) if (d < first || d > last || d >= x.n) { r.remove(); x.rowEls.delete(d); }
    let waiting = false;
    for (let d = first; d <= last; d++) {
      const cells = rowCells(x, d);
      if (!cells) { waiting = true; ask(x, d); }
      let r = x.rowEls.get(d);
      const editingHere = x.editing && x.editing.d === d;
      if (!r || (x.dirty.has(d) && !editingHere) || (r.classList.contains("mw-grid-pending") && cells)) {
        const fresh = buildRow(x, d, cells);
        if (!cells) fresh.classList.add("mw-grid-pending");
        if (r) r.replaceWith(fresh); else x.canvas.appendChild(fresh);
        x.rowEls.set(d, fresh);
        x.dirty.delete(d);
        r = fresh;
      }
      r.classList.toggle("mw-cur", d === x.cur);
      r.classList.toggle("mw-rowsel", d === x.cur && !!x.rs);
      r.classList.toggle("mw-sel", x.sel.has(d));
      r.classList.toggle("mw-ins", d === x.ins);
      const cj = colIndex(x, x.col);
      for (let j = 0; j < r.children.length; j++) r.children[j].classList.toggle("mw-curcell", d === x.cur && j === cj && !x.rs);
    }
    x.maskEl.textContent = x.mask || "";
    x.maskEl.style.display = waiting && x.mask ? "" : "none";
  }

  function ask(x, d) {
    const from = Math.floor(d / PAGE) * PAGE;
    const key = x.ver + ":" + from;
    if (x.asked.has(key)) return;
    x.asked.add(key);
    ev(x, "rows", { v: x.ver, f: from, n: PAGE });
  }

  function scrollToRow(x, d) {
    if (d < 0) return;
    const top = d * ROW_H, h = x.body.clientHeight;
    if (top < x.body.scrollTop) x.body.scrollTop = top;
    else if (top + ROW_H > x.body.scrollTop + h) x.body.scrollTop = top + ROW_H - h;
  }

  function gridProps(x, p) {
    if (p.cols) { x.cols = p.cols; x.dirtyAll = true; }
    x.ro = !!p.ro; x.rs = !!p.rs; x.ms = !!p.ms; x.mask = p.mask || "";
    x.ins = p.ins === undefined ? -1 : p.ins;
    const moved = p.cur !== x.cur;
    if (!x.strings) {
      if (p.ver !== x.ver) {
        x.ver = p.ver;
        x.cache.clear();
        x.asked.clear();
        x.dirtyAll = true;
      }
      if (p.rows) p.rows.r.forEach((cells, k) => x.cache.set(p.rows.f + k, cells));
      for (const [d, rows] of p.upd || []) { x.cache.set(d, rows[0]); x.dirty.add(d); }
      if (p.sel) x.sel = new Set(p.sel);
      x.n = p.rc || 0;
      x.cur = p.cur;
    } else {
      x.fr = p.fr || 0; x.fc = p.fc || 0;
      x.cells = p.cells || [];
      x.titles = x.cells.slice(0, x.fr);
      x.cols = (p.cols || []).map((c) => ({ i: c.i, w: c.w }));
      x.n = Math.max(0, x.cells.length - x.fr);
      x.cur = p.cur >= 0 ? p.cur - x.fr : -1;
      x.dirtyAll = true;
    }
    if (p.col !== undefined) x.col = p.col;
    if (x.dirtyAll) {
      for (const r of x.rowEls.values()) r.remove();
      x.rowEls.clear();
      x.dirtyAll = false;
      drawHead(x);
    }
    render(x);
    if (moved && !x.localMove) scrollToRow(x, x.cur);
  }

  kinds.dbgrid = { create: (x) => gridCreate(x, false), props: gridProps, command(x, c) {
    if (c.op !== "rows" || c.v !== x.ver) return;
    c.r.forEach((cells, k) => { x.cache.set(c.f + k, cells); x.dirty.add(c.f + k); });
    render(x);
  } };
  kinds.strgrid = { create: (x) => gridCreate(x, true), props: gridProps };

  function cellAt(x, target) {
    const td = target.closest(".mw-grid-td");
    const row = target.closest(".mw-grid-row");
    if (!row) return null;
    const d = +row.dataset.d;
    const j = td ? +td.dataset.j : colIndex(x, x.col);
    return { d, j, td };
  }

  // The user moved the current cell: shown at once, told to the server (arrow keys wait for a
  // pause so that holding a key does not send every row).
  function moveCell(x, d, j, later) {
    d = Math.max(0, Math.min(x.n - 1, d));
    if (x.n === 0) return;
    const real = x.cols[j] ? x.cols[j].i : x.col;
    if (d === x.cur && real === x.col && !x.pendingMove) return;
    x.cur = d; x.col = real;
    scrollToRow(x, d);
    render(x);
    clearTimeout(x.moveTimer);
    x.pendingMove = true;
    if (later) x.moveTimer = setTimeout(() => flushMove(x), 150);
    else flushMove(x);
  }

  function flushMove(x) {
    if (!x.pendingMove) return;
    clearTimeout(x.moveTimer);
    x.pendingMove = false;
    x.localMove = true;
    ev(x, "row", { i: serverRow(x, x.cur), c: x.col });
    setTimeout(() => { x.localMove = false; }, 0);
  }

  function ranges(set) {
    const list = [...set].sort((a, b) => a - b);
    const out = [];
    for (let k = 0; k < list.length; ) {
      let e = k;
      while (e + 1 < list.length && list[e + 1] === list[e] + 1) e++;
      out.push(list[k] === list[e] ? "" + list[k] : list[k] + "-" + list[e]);
      k = e + 1;
    }
    return out.join(",");
  }

  function gridMouse(x, e) {
    if (e.button !== 0) return;
    const at = cellAt(x, e.target);
    if (!at || (x.editing && x.editing.d === at.d && x.editing.j === at.j)) return;
    commitEditor(x);
    x.el.focus({ preventScroll: true });
    if (x.ms && (e.ctrlKey || e.metaKey || e.shiftKey)) {
      e.preventDefault();
      if (e.shiftKey && x.cur >= 0) {
        const a = Math.min(x.cur, at.d), b = Math.max(x.cur, at.d);
        for (let d = a; d <= b; d++) x.sel.add(d);
      } else if (x.sel.has(at.d)) x.sel.delete(at.d);
      else x.sel.add(at.d);
      x.cur = at.d;
      render(x);
      ev(x, "sel", { r: ranges(x.sel), i: at.d });
      return;
    }
    if (x.ms && x.sel.size) { x.sel.clear(); ev(x, "sel", { r: "", i: at.d }); }
    const same = at.d === x.cur && x.cols[at.j] && x.cols[at.j].i === x.col;
    const c = x.cols[at.j];
    if (c && c.k === "b" && editableCol(x, at.j) && e.target.classList.contains("mw-grid-chk")) {
      moveCell(x, at.d, at.j, false);
      const cells = rowCells(x, at.d);
      ev(x, "edit", { i: at.d, c: c.i, b: !(cells && cells[at.j] === "1") });
      return;
    }
    if (same && editableCol(x, at.j) && c.k !== "b") { e.preventDefault(); startEditor(x, null); return; }
    moveCell(x, at.d, at.j, false);
  }

  function gridDbl(x, e) {
    const at = cellAt(x, e.target);
    if (!at) return;
    if (x.ev & EV.dblclick) { flushMove(x); ev(x, "dbl", { i: serverRow(x, at.d), c: x.cols[at.j] ? x.cols[at.j].i : x.col }); }
    else if (editableCol(x, at.j) && !x.editing) startEditor(x, null);
  }

  const keyNames = { Enter: "Enter", " ": "Space", Delete: "Delete", Insert: "Insert", Escape: "Escape" };

  function gridKey(x, e) {
    if (x.editing) return;
    const j = colIndex(x, x.col);
    const page = Math.max(1, Math.floor(x.body.clientHeight / ROW_H) - 1);
    const dir = rtl() ? -1 : 1;
    let name = keyNames[e.key] || (/^F([1-9]|1[0-2])$/.test(e.key) ? e.key : "");
    if (name && (x.ev & EV.key)) {
      e.preventDefault();
      flushMove(x);
      ev(x, "key", { k: name, s: (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0), c: x.col });
      return;
    }
    switch (e.key) {
      case "ArrowDown": e.preventDefault(); moveCell(x, x.cur + 1, j, true); return;
      case "ArrowUp": e.preventDefault(); moveCell(x, x.cur - 1, j, true); return;
      case "PageDown": e.preventDefault(); moveCell(x, x.cur + page, j, true); return;
      case "PageUp": e.preventDefault(); moveCell(x, x.cur - page, j, true); return;
      case "ArrowRight": e.preventDefault(); moveCell(x, Math.max(0, x.cur), Math.max(0, Math.min(x.cols.length - 1, j + dir)), true); return;
      case "ArrowLeft": e.preventDefault(); moveCell(x, Math.max(0, x.cur), Math.max(0, Math.min(x.cols.length - 1, j - dir)), true); return;
      case "Home": e.preventDefault(); if (e.ctrlKey) moveCell(x, 0, j, true); else moveCell(x, x.cur, 0, true); return;
      case "End": e.preventDefault(); if (e.ctrlKey) moveCell(x, x.n - 1, j, true); else moveCell(x, x.cur, x.cols.length - 1, true); return;
      case "F2": if (editableCol(x, j)) { e.preventDefault(); startEditor(x, null); } return;
      case " ":
        if (editableCol(x, j) && x.cols[j].k === "b" && x.cur >= 0) {
          e.preventDefault();
          flushMove(x);
          const cells = rowCells(x, x.cur);
          ev(x, "edit", { i: x.cur, c: x.col, b: !(cells && cells[j] === "1") });
        }
        return;
    }
    if (e.key.length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey && editableCol(x, j) && x.cols[j].k !== "b") {
      e.preventDefault();
      startEditor(x, e.key);
    }
  }

  function startEditor(x, typed) {
    const j = colIndex(x, x.col);
    if (!editableCol(x, j) || x.cur < 0) return;
    flushMove(x);
    const c = x.cols[j];
    const cells = rowCells(x, x.cur) || [];
    let input;
    if (c.k === "l") {
      input = el("select", "mw-grid-editor");
      for (const t of c.items || []) { const o = el("option"); o.textContent = t; input.appendChild(o); }
      input.selectedIndex = (c.items || []).indexOf(cells[j]);
      input.addEventListener("change", () => commitEditor(x));
    } else {
      input = el("input", "mw-grid-editor");
      input.type = "text";
      if (c.max) input.maxLength = c.max;
      input.value = typed === null ? cells[j] || "" : typed;
      if (c.chars) {
        const allowed = [...c.chars];
        input.addEventListener("beforeinput", (e) => { if (e.data && [...e.data].some((ch) => !allowed.includes(ch))) e.preventDefault(); });
      }
    }
    x.editing = { d: x.cur, j, c, input, before: cells[j] };
    input.addEventListener("keydown", (e) => {
      if (e.key === "Enter") { e.preventDefault(); commitEditor(x); x.el.focus(); }
      else if (e.key === "Escape") { e.preventDefault(); e.stopPropagation(); cancelEditor(x); x.el.focus(); }
      else if ((e.key === "ArrowUp" || e.key === "ArrowDown") && c.k !== "l") {
        e.preventDefault();
        const d = x.cur + (e.key === "ArrowDown" ? 1 : -1);
        commitEditor(x);
        x.el.focus();
        moveCell(x, d, j, true);
      }
    });
    input.addEventListener("blur", () => setTimeout(() => { if (x.editing && x.editing.input === input) commitEditor(x); }, 0));
    // The row is drawn again with the editor in its cell.
    const old = x.rowEls.get(x.cur);
    if (old) { old.remove(); x.rowEls.delete(x.cur); }
    render(x);
    input.focus();
    if (input.setSelectionRange && typed !== null) input.setSelectionRange(input.value.length, input.value.length);
    else if (input.select) input.select();
  }

  function commitEditor(x) {
    const ed = x.editing;
    if (!ed) return;
    x.editing = null;
    const args = { i: ed.d, c: ed.c.i };
    let text;
    if (ed.c.k === "l") {
      if (ed.input.selectedIndex < 0) { x.dirty.add(ed.d); render(x); return; }
      args.x = ed.input.selectedIndex;
      text = ed.input.value;
    } else {
      text = ed.input.value;
      args.t = text;
    }
    const cells = (rowCells(x, ed.d) || []).slice();
    if (text !== ed.before) {
      cells[ed.j] = text;  // shown at once; the server's text follows
      x.cache.set(ed.d, cells);
      ev(x, "edit", args);
    }
    x.dirty.add(ed.d);
    render(x);
  }

  function cancelEditor(x) {
    const ed = x.editing;
    if (!ed) return;
    x.editing = null;
    x.dirty.add(ed.d);
    render(x);
  }
})();
