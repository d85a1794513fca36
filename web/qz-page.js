// The qz page: runs a lesson in qz's WebAssembly build (qz.js, qz.wasm) with its files in
// an in-memory drive C:, shows the screen on a canvas, types the keys pressed on it, sounds
// the speaker through Web Audio, and offers the files the lesson wrote for download.
//
// Each run gets a fresh module. The run sleeps (Asyncify) whenever the lesson waits and
// every few milliseconds while it computes; qzPage.sleep below is where it lands, and a
// timer, a key or the stop button wakes it. Nothing runs while a lesson waits for a key.
//
// For automated tests, window.qz tells the state of the run and gives the picture and the
// files.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const screen = $("screen");
  const screenCtx = screen.getContext("2d");
  const statusLine = $("status");
  const messages = $("messages");

  // Why a run sleeps (host/web_front_end.h, PageSleep).
  const SLEEP_TURN = 0, SLEEP_WAIT = 1, SLEEP_KEY = 2;
  // The text cursor is shown and hidden in turn, each for this long.
  const BLINK_MS = 266.667;
  // The speaker's loudness (a square wave is loud).
  const LEVEL = 0.08;

  // --- the picture --------------------------------------------------------------------
  // `picture` holds the display at its own resolution, pixel for pixel; `scaled` the same
  // at whole multiples, from which the screen canvas is smoothed to its size, so that the
  // pixels stay sharp and of even size at any size.
  const picture = document.createElement("canvas");
  picture.width = 640;
  picture.height = 400;
  const pictureCtx = picture.getContext("2d", { willReadFrequently: true });
  const scaled = document.createElement("canvas");
  const scaledCtx = scaled.getContext("2d");
  let scaledValid = false;
  let cursor = { shown: false };
  let blinkStart = 0;
  let blinkTimer = null;
  let paintQueued = false;
  let repaintAll = true;  // the picture or the canvas changed: all of it is drawn again
  let drawnBar = null;    // where the cursor was drawn on the canvas: [x, y, w, h]

  function showPicture(bytes, width, height) {
    if (picture.width !== width || picture.height !== height) {
      picture.width = width;
      picture.height = height;
    }
    pictureCtx.putImageData(new ImageData(new Uint8ClampedArray(bytes), width, height), 0, 0);
    scaledValid = false;
    queuePaint(true);
  }

  function showCursor(shown, x, y, w, h, colour) {
    cursor = { shown, x, y, w, h, colour };
    restartBlink();
  }

  // The cursor shows at once when it moves or a key is typed.
  function restartBlink() {
    blinkStart = performance.now();
    queuePaint(false);
  }

  function queuePaint(all) {
    if (all) repaintAll = true;
    if (paintQueued) return;
    paintQueued = true;
    requestAnimationFrame(() => {
      paintQueued = false;
      paint();
    });
  }

  // The picture scaled to the canvas (only within `clip` when given: a blink of the cursor
  // draws only where the cursor is and was).
  function drawPicture(clip) {
    const w = screen.width, h = screen.height;
    const pw = picture.width, ph = picture.height;
    let source = picture;
    if (w % pw !== 0 || h % ph !== 0) {
      const kx = Math.max(1, Math.floor(w / pw)), ky = Math.max(1, Math.floor(h / ph));
      if (!scaledValid || scaled.width !== pw * kx || scaled.height !== ph * ky) {
        scaled.width = pw * kx;
        scaled.height = ph * ky;
        scaledCtx.imageSmoothingEnabled = false;
        scaledCtx.drawImage(picture, 0, 0, scaled.width, scaled.height);
        scaledValid = true;
      }
      source = scaled;
      screenCtx.imageSmoothingEnabled = true;
      screenCtx.imageSmoothingQuality = "high";
    } else {
      screenCtx.imageSmoothingEnabled = false;
    }
    if (clip) {
      screenCtx.save();
      screenCtx.beginPath();
      screenCtx.rect(clip[0] - 2, clip[1] - 2, clip[2] + 4, clip[3] + 4);
      screenCtx.clip();
    }
    screenCtx.drawImage(source, 0, 0, w, h);
    if (clip) screenCtx.restore();
  }

  function paint() {
    const box = screen.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(box.width * ratio));
    const h = Math.max(1, Math.round(box.height * ratio));
    if (screen.width !== w || screen.height !== h) {
      screen.width = w;
      screen.height = h;
      repaintAll = true;
    }
    if (repaintAll) {
      drawPicture(null);
      repaintAll = false;
    } else if (drawnBar) {
      drawPicture(drawnBar);
    }
    drawnBar = null;

    if (blinkTimer) clearTimeout(blinkTimer);
    blinkTimer = null;
    if (!cursor.shown) return;
    const elapsed = performance.now() - blinkStart;
    const phase = Math.floor(elapsed / BLINK_MS);
    if (phase % 2 === 0) {
      const sx = w / picture.width, sy = h / picture.height;
      const c = cursor.colour;
      screenCtx.fillStyle = `rgb(${c & 255},${(c >>> 8) & 255},${(c >>> 16) & 255})`;
      const left = Math.round(cursor.x * sx), top = Math.round(cursor.y * sy);
      drawnBar = [left, top, Math.max(1, Math.round((cursor.x + cursor.w) * sx) - left),
                  Math.max(1, Math.round((cursor.y + cursor.h) * sy) - top)];
      screenCtx.fillRect(...drawnBar);
    }
    // The next blink, only while there is a cursor: an idle page otherwise does nothing.
    blinkTimer = setTimeout(() => queuePaint(false), (phase + 1) * BLINK_MS - elapsed);
  }

  new ResizeObserver(() => queuePaint(true)).observe(screen);

  // --- sound ----------------------------------------------------------------------------
  // Browsers start sound only after the user has done something on the page: the audio
  // context is made on the first key or click, and takes the tone that sounds by then.
  let audio = null;
  let toneHz = 0;
  let soundOn = true;

  function startAudio() {
    if (audio) {
      if (audio.ctx.state === "suspended") audio.ctx.resume();
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    const ctx = new Context();
    const osc = ctx.createOscillator();
    osc.type = "square";
    const gain = ctx.createGain();
    gain.gain.value = 0;
    osc.connect(gain).connect(ctx.destination);
    osc.start();
    audio = { ctx, osc, gain };
    applyTone();
  }

  function applyTone() {
    if (!audio) return;
    const t = audio.ctx.currentTime;
    // A few milliseconds to start and stop, so that notes do not click.
    const sounding = soundOn && toneHz > 0 && toneHz < audio.ctx.sampleRate / 2;
    if (sounding) audio.osc.frequency.setValueAtTime(toneHz, t);
    audio.gain.gain.setTargetAtTime(sounding ? LEVEL : 0, t, 0.002);
  }

  function setTone(hz) {
    toneHz = hz;
    if (hz > 0) test.tones++;
    applyTone();
  }

  // --- the run --------------------------------------------------------------------------
  // One run at a time: its module, the front end it handed us, and how it sleeps.
  let run = null;
  let runCount = 0;
  let wasmModule = null;
  const lastFiles = { list: [], lesson: "", args: [] };
  const turnChannel = new MessageChannel();
  const turnWaiters = [];
  turnChannel.port1.onmessage = () => {
    const f = turnWaiters.shift();
    if (f) f();
  };
  // Calls `f` as soon as the browser has done what waits, without the delay of a timer.
  function soon(f) {
    turnWaiters.push(f);
    turnChannel.port2.postMessage(0);
  }

  const test = {
    state: "idle",    // idle, loading, running, ended
    turns: 0,         // sleeps for the browser's turn while the lesson computes
    waits: 0,         // pauses with a deadline
    keyWaits: 0,      // waits for a key
    sleeping: null,   // what the run sleeps for now: "turn", "wait", "key"; null: running
    wakes: 0,         // times the run was woken or resumed
    tones: 0,         // tones the speaker began
    messages: "",
  };

  function setStatus(text) {
    statusLine.textContent = text;
  }

  function addMessage(text) {
    test.messages += text.endsWith("\n") ? text : text + "\n";
    messages.hidden = false;
    messages.textContent = test.messages.split("\n").slice(-40).join("\n");
    messages.scrollTop = messages.scrollHeight;
  }

  function wake(r, value) {
    const s = r.sleep;
    if (!s) return;
    r.sleep = null;
    test.sleeping = null;
    if (s.timer !== null) clearTimeout(s.timer);
    test.wakes++;
    s.wakeUp(value);
  }

  function makeHooks(r) {
    return {
      sleep(ms, why, wakeUp) {
        const s = { wakeUp, timer: null };
        r.sleep = s;
        test.sleeping = ["turn", "wait", "key"][why];
        if (why === SLEEP_TURN) test.turns++;
        else if (why === SLEEP_WAIT) test.waits++;
        else test.keyWaits++;
        if (r.stopped) {
          soon(() => wake(r, 0));
        } else if (ms === 0) {
          // The lesson computes: the run goes on once the browser has drawn its next frame
          // (or soon, where frames are not drawn), so the page shows the progress smoothly.
          let going = false;
          const go = () => {
            if (going) return;
            going = true;
            soon(() => { if (r.sleep === s) wake(r, 1); });
          };
          if (document.hidden) go();
          else {
            requestAnimationFrame(go);
            setTimeout(go, 50);
          }
        } else if (ms > 0) {
          s.timer = setTimeout(() => { if (r.sleep === s) wake(r, 1); }, ms);
        }
      },
      picture: showPicture,
      cursor: showCursor,
      tone: setTone,
      message: addMessage,
      started(frontEnd) {
        r.frontEnd = frontEnd;
      },
      ended() {
        r.frontEnd = 0;
        r.ended = true;
        if (run === r) finish(r);
      },
    };
  }

  async function compiledWasm() {
    if (!wasmModule) {
      wasmModule = (async () => {
        const response = await fetch("qz.wasm");
        if (!response.ok) throw new Error(`qz.wasm: ${response.status} ${response.statusText}`);
        try {
          return await WebAssembly.compileStreaming(response.clone());
        } catch (e) {
          // A server that does not call it application/wasm.
          return WebAssembly.compile(await response.arrayBuffer());
        }
      })();
    }
    return wasmModule;
  }

  // Puts the files in C: (/c) and runs the lesson. `files`: [{name, data}], names relative
  // to C:'s root with "/" between folders; `lesson`: one of the names; `args`: the lesson's
  // DOS command line after its name.
  async function start(files, lesson, args) {
    stop(true);
    const r = { id: ++runCount, module: null, frontEnd: 0, sleep: null, stopped: false,
                ended: false, before: new Map() };
    run = r;
    Object.assign(test, { state: "loading", turns: 0, waits: 0, keyWaits: 0, sleeping: null,
                          wakes: 0, tones: 0, messages: "" });
    messages.textContent = "";
    messages.hidden = true;
    $("files").hidden = true;
    lastFiles.list = files;
    lastFiles.lesson = lesson;
    lastFiles.args = args;
    setStatus(`Loading ${lesson}…`);
    let module;
    try {
      const compiled = await compiledWasm();
      module = await createQz({
        qzPage: makeHooks(r),
        noInitialRun: true,
        print: addMessage,
        printErr: addMessage,
        instantiateWasm(imports, receive) {
          WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
          return {};
        },
      });
    } catch (e) {
      const hint = location.protocol === "file:"
        ? " (browsers load it only from a web server: see docs/web.md)" : "";
      setStatus(`qz could not be loaded: ${e.message || e}${hint}`);
      test.state = "ended";
      return;
    }
    if (run !== r) return;  // another run began meanwhile
    r.module = module;
    const FS = module.FS;
    FS.mkdir("/c");
    for (const f of files) {
      const parts = f.name.split("/");
      let dir = "/c";
      for (const p of parts.slice(0, -1)) {
        dir += "/" + p;
        if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
      }
      FS.writeFile(`/c/${f.name}`, f.data);
    }
    FS.chdir("/c");
    for (const f of listFiles(FS)) r.before.set(f.name, f.data);

    const qzx = lesson.match(/^(.*)\.qzx$/i);
    const argv = qzx ? [qzx[1], ...args] : ["--plain", lesson, ...args];
    test.state = "running";
    setStatus(`Running ${lesson}. Type on the screen; Stop ends the lesson.`);
    $("stop").disabled = false;
    $("shot").disabled = false;
    $("run").disabled = false;
    screen.focus();
    try {
      module.callMain(argv);
    } catch (e) {
      addMessage(`qz stopped: ${e.message || e}`);
      finish(r);
    }
  }

  // Every file under C:, with its path from C:'s root.
  function listFiles(FS, dir = "/c", prefix = "") {
    const out = [];
    for (const name of FS.readdir(dir)) {
      if (name === "." || name === "..") continue;
      const path = `${dir}/${name}`;
      const stat = FS.stat(path);
      if (FS.isDir(stat.mode)) {
        out.push(...listFiles(FS, path, `${prefix}${name}/`));
      } else {
        out.push({ name: prefix + name, data: FS.readFile(path), date: new Date(stat.mtime) });
      }
    }
    return out;
  }

  function sameBytes(a, b) {
    if (!a || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // The run is over: the files it wrote (new or changed) are offered.
  function finish(r) {
    if (r.finished) return;
    r.finished = true;
    setTone(0);
    test.state = "ended";
    test.sleeping = null;
    $("stop").disabled = true;
    let written = [];
    try {
      written = listFiles(r.module.FS).filter((f) => !sameBytes(r.before.get(f.name), f.data));
    } catch (e) {
      addMessage(`the files of the run cannot be read: ${e.message || e}`);
    }
    r.written = written;
    const list = $("file-list");
    list.textContent = "";
    for (const f of written) {
      const item = document.createElement("li");
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([f.data]));
      link.download = f.name.split("/").pop();
      link.textContent = f.name;
      link.dataset.name = f.name;
      item.append(link, ` (${f.data.length} bytes)`);
      list.append(item);
    }
    $("files").hidden = written.length === 0;
    setStatus(r.stopped ? "The lesson was stopped." : "The lesson has ended.");
  }

  // Ends the run: at its next statement or wait it unwinds as at its end. With `abandon`
  // (another run begins) it is not waited for.
  function stop(abandon) {
    const r = run;
    if (!r || r.finished) return;
    r.stopped = true;
    if (r.frontEnd) r.module._qz_web_stop(r.frontEnd);
    if (r.sleep) soon(() => wake(r, 0));
    if (abandon) {
      setTone(0);
      r.finished = true;
    }
  }

  // --- keys -------------------------------------------------------------------------------
  function sendKey(e) {
    const r = run;
    if (!r || !r.frontEnd || r.stopped) return false;
    const m = r.module;
    const key = allocString(m, e.key || "");
    const code = allocString(m, e.code || "");
    const mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
                 (e.getModifierState && e.getModifierState("AltGraph") ? 8 : 0) |
                 (e.metaKey ? 16 : 0);
    const taken = m._qz_web_key(r.frontEnd, key, code, mods) !== 0;
    m._free(key);
    m._free(code);
    if (taken && r.sleep) soon(() => wake(r, 0));
    return taken;
  }

  function allocString(m, text) {
    const size = m.lengthBytesUTF8(text) + 1;
    const p = m._malloc(size);
    m.stringToUTF8(text, p, size);
    return p;
  }

  function onKey(e) {
    startAudio();
    if (e.isComposing || e.key === "Process" || e.key === "Dead") return;
    if (sendKey(e)) {
      e.preventDefault();
      restartBlink();
    } else if (run && !run.finished && (e.key === "Tab" || e.key === "Backspace" ||
                                         /^F([1-9]|10)$/.test(e.key))) {
      e.preventDefault();  // never the browser's, while a lesson runs
    }
  }

  screen.addEventListener("keydown", onKey);
  // Keys reach the lesson also when nothing in particular has the focus.
  document.addEventListener("keydown", (e) => {
    if (e.target === screen || e.defaultPrevented) return;
    if (e.target !== document.body && e.target !== document.documentElement) return;
    onKey(e);
  });
  for (const type of ["pointerdown", "click"]) {
    document.addEventListener(type, startAudio, { capture: true });
  }
  screen.addEventListener("pointerdown", () => screen.focus());

  // --- lessons from the page's folder, the file picker and the address --------------------
  function safeRelative(name) {
    return name && !name.includes("://") && !name.startsWith("/") && !name.includes("\\") &&
           !name.split("/").some((p) => p === ".." || p === "");
  }

  async function fetchFiles(names) {
    return Promise.all(names.map(async (name) => {
      if (!safeRelative(name)) throw new Error(`'${name}' does not name a file beside the page`);
      const response = await fetch(name);
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      return { name, data: new Uint8Array(await response.arrayBuffer()) };
    }));
  }

  // Runs ?lesson=NAME&files=A,B&args=X Y (names relative to the page).
  async function runFromQuery(query) {
    const params = new URLSearchParams(query);
    const lesson = params.get("lesson");
    if (!lesson) return;
    const others = (params.get("files") || "").split(",").map((s) => s.trim()).filter(Boolean);
    const args = (params.get("args") || "").split(/\s+/).filter(Boolean);
    // The list of examples shows the one that runs (or none).
    const examples = $("examples");
    examples.value = "";
    for (const option of examples.options) {
      if (option.value && new URLSearchParams(option.value).get("lesson") === lesson) {
        examples.value = option.value;
      }
    }
    setStatus(`Fetching ${lesson}…`);
    try {
      const files = await fetchFiles([lesson, ...others.filter((n) => n !== lesson)]);
      await start(files, lesson, args);
    } catch (e) {
      setStatus(`The lesson cannot be fetched: ${e.message || e}`);
    }
  }

  function isLessonName(name) {
    return /\.(qzx|txt|qzl)$/i.test(name);
  }

  let picked = [];
  $("picker").addEventListener("change", async (e) => {
    const chosen = Array.from(e.target.files);
    if (chosen.length === 0) return;
    picked = await Promise.all(chosen.map(async (f) => ({
      name: f.name, data: new Uint8Array(await f.arrayBuffer()),
    })));
    const candidates = picked.map((f) => f.name).filter(isLessonName);
    // A .QZX first: the other files are more likely its modules' data.
    candidates.sort((a, b) => /\.qzx$/i.test(b) - /\.qzx$/i.test(a));
    const select = $("lesson");
    select.textContent = "";
    for (const name of candidates) select.append(new Option(name, name));
    select.hidden = candidates.length < 2;
    e.target.value = "";
    if (candidates.length === 0) {
      setStatus("None of the files is a lesson (.QZX, or plain text ending .txt or .qzl).");
      return;
    }
    $("examples").value = "";
    start(picked, candidates[0], []);
  });
  $("lesson").addEventListener("change", (e) => start(picked, e.target.value, []));
  $("examples").addEventListener("change", (e) => {
    if (e.target.value) runFromQuery(e.target.value);
  });
  $("run").addEventListener("click", () => {
    if (lastFiles.list.length) start(lastFiles.list, lastFiles.lesson, lastFiles.args);
  });
  $("stop").addEventListener("click", () => {
    stop(false);
    screen.focus();
  });
  $("shot").addEventListener("click", () => {
    picture.toBlob((blob) => download(blob, `qz-screen-${stamp()}.png`), "image/png");
    screen.focus();
  });
  $("sound").addEventListener("click", (e) => {
    soundOn = !soundOn;
    e.target.textContent = soundOn ? "Sound on" : "Sound off";
    e.target.setAttribute("aria-pressed", String(soundOn));
    applyTone();
    screen.focus();
  });
  $("zip").addEventListener("click", () => {
    if (run && run.written) download(makeZip(run.written), `qz-files-${stamp()}.zip`);
  });

  function stamp() {
    const d = new Date(), p = (n) => String(n).padStart(2, "0");
    return `${d.getFullYear()}${p(d.getMonth() + 1)}${p(d.getDate())}-` +
           `${p(d.getHours())}${p(d.getMinutes())}${p(d.getSeconds())}`;
  }

  function download(blob, name) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // --- for tests ----------------------------------------------------------------------------
  function base64(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }
  window.qz = Object.assign(test, {
    // The display's picture as the page holds it, pixel for pixel: RGBA bytes in base64.
    picture() {
      const data = pictureCtx.getImageData(0, 0, picture.width, picture.height).data;
      return { width: picture.width, height: picture.height, rgba: base64(new Uint8Array(data.buffer)) };
    },
    // The files the last run wrote, and one of them in base64.
    written() {
      return run && run.written ? run.written.map((f) => f.name) : [];
    },
    file(name) {
      const f = run && run.written && run.written.find((w) => w.name === name);
      return f ? base64(f.data) : null;
    },
    stop: () => stop(false),
  });

  runFromQuery(location.search);
})();
