// The web remote of the K9 Max panel: one WebSocket to the panel's control API, the ten knobs, the
// effect buttons, mute, the pads and the level meters. Plain script, no build step.
"use strict";

(function () {
  const SEND_INTERVAL_MS = 50;   // a dragged knob sends at most 20 changes a second
  const DRAG_PIXELS = 160;       // a drag this long sweeps a knob's whole range
  const ARC = 270;               // degrees a knob turns from its minimum to its maximum

  const state = { params: {}, knobs: [], mute: 5, effectNumber: -1, ws: null, nextId: 1, retryMs: 500 };
  const knobViews = new Map();   // param id -> view
  const $ = (id) => document.getElementById(id);

  // The pairing token: from "#token=…" once (kept for this browser), never sent as part of the page URL.
  function pairingToken() {
    const m = /(?:^|[#&])token=([0-9a-f]{16,128})/.exec(location.hash);
    if (m) {
      try { localStorage.setItem("k9token", m[1]); } catch (e) { /* private mode */ }
      history.replaceState(null, "", location.pathname);
      return m[1];
    }
    try { return localStorage.getItem("k9token") || ""; } catch (e) { return ""; }
  }
  const token = pairingToken();

  function setStatus(text, on) {
    const s = $("status");
    s.textContent = text;
    s.dataset.state = on === undefined ? "connecting" : on ? "on" : "off";
  }

  function send(message) {
    if (!state.ws || state.ws.readyState !== WebSocket.OPEN) return;
    message.id = state.nextId++;
    state.ws.send(JSON.stringify(message));
  }

  function connect() {
    const url = (location.protocol === "https:" ? "wss://" : "ws://") + location.host + "/api" +
                (token ? "?token=" + encodeURIComponent(token) : "");
    const ws = new WebSocket(url);
    state.ws = ws;
    setStatus("连接中…");
    ws.onopen = () => {
      state.retryMs = 500;
      setStatus("已连接", true);
      send({ cmd: "describe" });
      send({ cmd: "subscribe" });
    };
    ws.onmessage = (e) => {
      let m;
      try { m = JSON.parse(e.data); } catch (err) { return; }
      if (m.event) return onEvent(m);
      if (m.ok && m.result && m.result.parameters && m.result.knobs) return build(m.result);
      if (m.ok && m.result && m.result.parameters) return m.result.parameters.forEach(showParam);
      if (m.ok && m.result && "effectNumber" in m.result) return showEffect(m.result.effectNumber, m.result.effect);
      if (!m.ok && m.error) setStatus(m.error.message, false);
    };
    ws.onclose = () => {
      setStatus("未连接", false);
      setTimeout(connect, state.retryMs);
      state.retryMs = Math.min(state.retryMs * 2, 5000);
    };
  }

  function onEvent(m) {
    if (m.event === "params") {
      m.parameters.forEach(showParam);
      if ("effectNumber" in m) showEffect(m.effectNumber, m.effect);
    } else if (m.event === "levels") {
      $("meter-mic").style.width = Math.min(100, m.mic * 100 / 9) + "%";
      $("meter-accomp").style.width = Math.min(100, m.accomp * 100 / 9) + "%";
    } else if (m.event === "device") {
      setStatus(m.connected ? "已连接" : "未连接设备", m.connected);
      if (m.connected) send({ cmd: "describe" });
    }
  }

  // --- knobs -------------------------------------------------------------------------------
  function polar(angle, r) {
    const a = (angle - 90) * Math.PI / 180;
    return [40 + r * Math.cos(a), 40 + r * Math.sin(a)];
  }
  function arcPath(from, to, r) {
    const [x1, y1] = polar(from, r), [x2, y2] = polar(to, r);
    return `M${x1.toFixed(2)} ${y1.toFixed(2)} A${r} ${r} 0 ${to - from > 180 ? 1 : 0} 1 ${x2.toFixed(2)} ${y2.toFixed(2)}`;
  }
  function svg(tag, attrs) {
    const el = document.createElementNS("http://www.w3.org/2000/svg", tag);
    for (const k in attrs) el.setAttribute(k, attrs[k]);
    return el;
  }

  function makeKnob(p) {
    const root = document.createElement("div");
    root.className = "knob";
    root.tabIndex = 0;
    root.setAttribute("role", "slider");
    root.setAttribute("aria-label", p.name);
    root.setAttribute("aria-valuemin", p.min);
    root.setAttribute("aria-valuemax", p.max);
    root.dataset.param = p.id;
    const pic = svg("svg", { viewBox: "0 0 80 80" });
    pic.appendChild(svg("path", { class: "track", d: arcPath(-ARC / 2, ARC / 2, 32) }));
    const arc = svg("path", { class: "value-arc" });
    pic.appendChild(arc);
    pic.appendChild(svg("circle", { class: "cap", cx: 40, cy: 40, r: 22 }));
    const pointer = svg("line", { class: "pointer", x1: 40, y1: 40, x2: 40, y2: 22 });
    pic.appendChild(pointer);
    const value = document.createElement("div");
    value.className = "value";
    const label = document.createElement("div");
    label.className = "label";
    label.textContent = p.name;
    root.append(pic, value, label);
    const view = { p, root, arc, pointer, value, raw: p.raw, dragging: false, sendTimer: null, lastSent: 0 };
    wireKnob(view);
    return view;
  }

  function drawKnob(view, raw, display) {
    const p = view.p;
    view.raw = raw;
    const f = p.max > p.min ? (raw - p.min) / (p.max - p.min) : 0;
    const angle = -ARC / 2 + f * ARC;
    view.arc.setAttribute("d", f > 0.002 ? arcPath(-ARC / 2, angle, 32) : "");
    view.pointer.setAttribute("transform", `rotate(${angle.toFixed(1)} 40 40)`);
    if (display !== undefined) view.value.textContent = display;
    view.root.setAttribute("aria-valuenow", raw);
  }

  function changeKnob(view, raw) {
    const p = view.p;
    raw = Math.max(p.min, Math.min(p.max, Math.round(raw)));
    if (raw === view.raw) return;
    drawKnob(view, raw);
    // Throttled, the last position always goes out.
    const due = state.lastAny = Date.now();
    const wait = Math.max(0, view.lastSent + SEND_INTERVAL_MS - due);
    clearTimeout(view.sendTimer);
    view.sendTimer = setTimeout(() => {
      view.lastSent = Date.now();
      send({ cmd: "set", param: p.id, raw: view.raw });
    }, wait);
  }

  function wireKnob(view) {
    const el = view.root;
    let startY = 0, startX = 0, startRaw = 0;
    el.addEventListener("pointerdown", (e) => {
      el.setPointerCapture(e.pointerId);
      view.dragging = true;
      startY = e.clientY; startX = e.clientX; startRaw = view.raw;
      el.focus();
      e.preventDefault();
    });
    el.addEventListener("pointermove", (e) => {
      if (!view.dragging) return;
      const moved = (startY - e.clientY) + (e.clientX - startX);
      changeKnob(view, startRaw + moved * (view.p.max - view.p.min) / DRAG_PIXELS);
    });
    const end = () => { view.dragging = false; };
    el.addEventListener("pointerup", end);
    el.addEventListener("pointercancel", end);
    el.addEventListener("wheel", (e) => {
      e.preventDefault();
      changeKnob(view, view.raw + (e.deltaY < 0 ? 1 : -1));
    }, { passive: false });
    el.addEventListener("keydown", (e) => {
      const page = Math.max(1, Math.floor((view.p.max - view.p.min) / 5));
      const steps = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1, PageUp: page, PageDown: -page };
      if (e.key in steps) changeKnob(view, view.raw + steps[e.key]);
      else if (e.key === "Home") changeKnob(view, view.p.max);
      else if (e.key === "End") changeKnob(view, view.p.min);
      else return;
      e.preventDefault();
    });
  }

  // --- the rest ------------------------------------------------------------------------------
  function showParam(p) {
    state.params[p.id] = Object.assign(state.params[p.id] || {}, p);
    const view = knobViews.get(p.id);
    if (view && !view.dragging) drawKnob(view, p.raw, p.display);
    else if (view) view.value.textContent = p.display;
    if (p.id === state.mute) $("mute").setAttribute("aria-pressed", p.raw ? "true" : "false");
  }

  function showEffect(number, name) {
    state.effectNumber = number;
    $("effect").textContent = name || "";
    document.querySelectorAll("#effects button").forEach((b) => {
      b.classList.toggle("current", Number(b.dataset.n) === number);
    });
  }

  function build(d) {
    state.mute = d.mute;
    const knobs = $("knobs");
    knobs.replaceChildren();
    knobViews.clear();
    d.knobs.forEach((id) => {
      const p = d.parameters[id];
      const view = makeKnob(p);
      knobViews.set(id, view);
      knobs.appendChild(view.root);
    });
    const effects = $("effects");
    effects.replaceChildren();
    d.effects.forEach((name, n) => {
      const b = document.createElement("button");
      b.textContent = name || "自定义" + (n - 8);
      b.dataset.n = n;
      b.addEventListener("click", () => send({ cmd: "effect", n }));
      effects.appendChild(b);
    });
    const pads = $("pads");
    pads.replaceChildren();
    d.pads.forEach((name, i) => {
      const b = document.createElement("button");
      b.textContent = name || String(i + 1);
      b.disabled = !name;
      b.addEventListener("click", () => send({ cmd: "pad-play", pad: i }));
      pads.appendChild(b);
    });
    const note = $("pads-note");
    note.hidden = d.padsAvailable;
    note.textContent = d.padsAvailable ? "" : "音效板暂不能从遥控页面播放。";
    d.parameters.forEach(showParam);
    showEffect(d.effectNumber, d.effect);
    setStatus(d.ready ? "已连接" : "未连接设备", d.ready);
  }

  $("mute").addEventListener("click", () => {
    const p = state.params[state.mute];
    send({ cmd: "set", param: state.mute, raw: p && p.raw ? 0 : 1 });
  });

  connect();
})();
