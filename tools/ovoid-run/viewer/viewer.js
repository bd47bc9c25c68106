// The viewer's controls, the picking, and the test hook.
//
// The URL fragment may set, all optional:
//   #frame=N                       the frame shown (0 is before the first step)
//   &cam=YAW,PITCH,DISTANCE,TX,TY,TZ[,FOV]   a fixed camera (degrees; target TX, TY, TZ)
//   &size=W,H                      the canvas size in CSS pixels
//   &pick=X,Y                      a click at canvas point (X, Y): the object there is picked
//                                  (pick may be given more than once: each in turn)
//   &mode=wire|shaded  &paths=0  &contacts=0  &rays=0  &select=N
// Whatever it is given, the page writes its state as JSON into <pre id="ovoid-state">:
// the frame, every object's position as the page holds it and where it shows on the
// canvas, the camera, the objects picked (0 for none), and every error it caught.

const run = decodeRun(JSON.parse(document.getElementById('ovoid-data').textContent));
const canvas = document.getElementById('canvas');
const ctx = canvas.getContext('2d');
const ui = {};
for (const id of ['first', 'back', 'play', 'forward', 'last', 'slider', 'frame-label', 'wire',
                  'paths', 'contacts', 'rays', 'reset', 'view', 'scene-name', 'summary',
                  'selection', 'legend', 'play-icon', 'pause-icon']) {
  ui[id] = document.getElementById(id);
}
const viewer = {
  frame: 0, camera: null, selected: 0, playing: false, polygons: [], view: null,
  options: { wire: false, paths: true, contacts: true, rays: true },
  pick: null, picked: null, picks: [], hooked: false
};

function cssSize() {
  const r = canvas.getBoundingClientRect();
  return [Math.max(1, Math.round(r.width)), Math.max(1, Math.round(r.height))];
}

function render() {
  const [width, height] = cssSize();
  const dpr = window.devicePixelRatio || 1;
  if (canvas.width !== Math.round(width * dpr) || canvas.height !== Math.round(height * dpr)) {
    canvas.width = Math.round(width * dpr);
    canvas.height = Math.round(height * dpr);
  }
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  if (!viewer.camera) viewer.camera = fitCamera(run, width, height);
  viewer.view = viewOf(viewer.camera, width, height);
  const options = Object.assign({ selected: viewer.selected }, viewer.options);
  viewer.polygons = drawFrame(ctx, run, viewer.view, viewer.frame, options);
  updateControls();
  showSelection();
  writeState();
}

let renderPending = false;
function requestRender() {
  if (renderPending) return;
  renderPending = true;
  requestAnimationFrame(function () {
    renderPending = false;
    render();
  });
}

function setFrame(frame) {
  viewer.frame = Math.max(0, Math.min(run.frames, Math.round(frame) || 0));
  render();
}

// ---------------------------------------------------------------------------------------
// The side panel

function element(tag, text, className) {
  const e = document.createElement(tag);
  if (text !== undefined) e.textContent = text;
  if (className) e.className = className;
  return e;
}
function swatch(colour) {
  const s = element('span', undefined, 'swatch');
  s.style.background = colour;
  return s;
}
// Numbers as the page holds them: the shortest decimal, as in the transcript.
function triple(p) {
  return p.map(String).join(' ');
}
function point(p) {
  return '(' + p.map(String).join(', ') + ')';
}

function describe(object) {
  if (object.kind === 'ellipsoid') {
    return 'ellipsoid ' + object.ellipsoids.map(function (e) { return e.r.join(' x '); })
        .join(', ');
  }
  return object.kind === 'mesh' ? 'mesh of ' + object.mesh.triangles + ' triangles' : 'no shape';
}

function showSelection() {
  const box = ui.selection;
  box.textContent = '';
  const object = run.byNumber.get(viewer.selected);
  if (!object) {
    box.appendChild(element('div', viewer.pick ? 'Nothing there.' :
        'Click an object to see its number, type, position and contacts.', 'muted'));
    return;
  }
  const title = element('h2');
  title.appendChild(swatch(object.colour));
  title.appendChild(document.createTextNode('object ' + object.n));
  box.appendChild(title);
  const at = object.at.get(viewer.frame);
  const contacts = object.contacts.get(viewer.frame) || [];
  const rows = [['shape', describe(object)], ['type', String(object.type)],
                ['frame', String(viewer.frame)],
                ['position', at ? triple(at) : 'not registered at this frame']];
  for (const e of object.ellipsoids) {
    if (e.o[0] || e.o[1] || e.o[2]) rows.push(['offset', triple(e.o)]);
  }
  rows.push(['contacts', String(contacts.length)]);
  const table = element('table');
  for (const [name, value] of rows) {
    const tr = element('tr');
    tr.appendChild(element('td', name));
    tr.appendChild(element('td', value));
    table.appendChild(tr);
  }
  box.appendChild(table);
  for (const c of contacts) {
    box.appendChild(element('div', 'with ' + (c.obj || 'nothing') + ' at ' + point(c.p) +
                                   ', normal ' + point(c.n), 'contact'));
  }
  for (const other of run.objects) {
    for (const c of other.contacts.get(viewer.frame) || []) {
      if (c.obj === object.n && other !== object) {
        box.appendChild(element('div', 'touched by ' + other.n + ' at ' + point(c.p), 'contact'));
      }
    }
  }
}

function buildLegend() {
  ui['scene-name'].textContent = run.scene;
  const hits = run.rays.filter(function (r) { return r.hit; }).length;
  ui.summary.textContent = run.frames + ' frames, ' + run.objects.length + ' objects' +
      (run.rays.length ? ', ' + run.rays.length + ' rays (' + hits + ' hit)' : '');
  for (const object of run.objects) {
    const row = element('div');
    row.appendChild(swatch(object.colour));
    row.appendChild(document.createTextNode(object.n + ': ' + describe(object) + ', type ' +
                                            object.type));
    row.addEventListener('click', function () { select(object.n); });
    object.legendRow = row;
    ui.legend.appendChild(row);
  }
}

function updateControls() {
  ui.slider.max = String(run.frames);
  ui.slider.value = String(viewer.frame);
  ui['frame-label'].textContent = 'frame ' + viewer.frame + ' / ' + run.frames;
  ui['play-icon'].style.display = viewer.playing ? 'none' : '';
  ui['pause-icon'].style.display = viewer.playing ? '' : 'none';
  ui.wire.checked = viewer.options.wire;
  ui.paths.checked = viewer.options.paths;
  ui.contacts.checked = viewer.options.contacts;
  ui.rays.checked = viewer.options.rays;
  for (const object of run.objects) {
    object.legendRow.classList.toggle('selected', object.n === viewer.selected);
    object.legendRow.classList.toggle('absent', !object.at.has(viewer.frame));
  }
}

function select(number) {
  viewer.selected = number;
  render();
}

// ---------------------------------------------------------------------------------------
// Playing

let lastTick = 0;
function tick(time) {
  if (!viewer.playing) return;
  if (time - lastTick >= 1000 / 30) {
    lastTick = time;
    if (viewer.frame >= run.frames) {
      viewer.playing = false;
      render();
      return;
    }
    setFrame(viewer.frame + 1);
  }
  requestAnimationFrame(tick);
}

function togglePlay() {
  viewer.playing = !viewer.playing;
  if (viewer.playing) {
    if (viewer.frame >= run.frames) viewer.frame = 0;
    lastTick = 0;
    requestAnimationFrame(tick);
  }
  render();
}

function step(by) {
  viewer.playing = false;
  setFrame(viewer.frame + by);
}

function toggle(option) {
  viewer.options[option] = !viewer.options[option];
  render();
}

// ---------------------------------------------------------------------------------------
// Mouse and keys: drag to orbit, right- or shift-drag to pan, wheel to zoom, click to pick.

function orbit(dx, dy) {
  viewer.camera.yaw = (viewer.camera.yaw - 0.4 * dx) % 360;
  viewer.camera.pitch = Math.max(-89, Math.min(89, viewer.camera.pitch + 0.4 * dy));
}

function pan(dx, dy) {
  const view = viewer.view;
  const perPixel = viewer.camera.distance / view.focal;
  viewer.camera.target = add(viewer.camera.target,
                             add(scale(view.right, -dx * perPixel), scale(view.up, dy * perPixel)));
}

function pickAt(x, y) {
  viewer.pick = [x, y];
  viewer.picked = pickPolygon(viewer.polygons, x, y);
  viewer.picks.push([x, y, viewer.picked]);
  viewer.selected = viewer.picked;
  render();
}

let drag = null;
canvas.addEventListener('pointerdown', function (e) {
  canvas.setPointerCapture(e.pointerId);
  drag = { x: e.clientX, y: e.clientY, moved: 0, pan: e.button !== 0 || e.shiftKey };
  canvas.classList.add('dragging');
  e.preventDefault();
});
canvas.addEventListener('pointermove', function (e) {
  if (!drag) return;
  const dx = e.clientX - drag.x;
  const dy = e.clientY - drag.y;
  drag.x = e.clientX;
  drag.y = e.clientY;
  drag.moved += Math.abs(dx) + Math.abs(dy);
  if (drag.moved < 4) return;
  if (drag.pan) pan(dx, dy); else orbit(dx, dy);
  requestRender();
});
canvas.addEventListener('pointerup', function (e) {
  if (!drag) return;
  const click = drag.moved < 4;
  drag = null;
  canvas.classList.remove('dragging');
  if (click) {
    const r = canvas.getBoundingClientRect();
    pickAt(e.clientX - r.left, e.clientY - r.top);
  }
});
canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
canvas.addEventListener('wheel', function (e) {
  e.preventDefault();
  const lines = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? 400 : 1;
  viewer.camera.distance *= Math.exp(Math.max(-200, Math.min(200, e.deltaY * lines)) * 0.0015);
  requestRender();
}, { passive: false });

ui.first.addEventListener('click', function () { step(-run.frames); });
ui.back.addEventListener('click', function () { step(-1); });
ui.play.addEventListener('click', togglePlay);
ui.forward.addEventListener('click', function () { step(1); });
ui.last.addEventListener('click', function () { step(run.frames); });
ui.slider.addEventListener('input', function () {
  viewer.playing = false;
  setFrame(Number(ui.slider.value));
});
for (const option of ['wire', 'paths', 'contacts', 'rays']) {
  ui[option].addEventListener('change', function () { toggle(option); });
}
ui.reset.addEventListener('click', function () {
  viewer.camera = null;
  render();
});
document.addEventListener('keydown', function (e) {
  if (e.ctrlKey || e.metaKey || e.altKey) return;
  // The slider moves itself with the arrow keys.
  if (e.target && e.target.tagName === 'INPUT' && e.key.startsWith('Arrow')) return;
  const actions = {
    ' ': togglePlay, ArrowLeft: function () { step(-1); }, ArrowRight: function () { step(1); },
    Home: function () { step(-run.frames); }, End: function () { step(run.frames); },
    w: function () { toggle('wire'); }, p: function () { toggle('paths'); },
    c: function () { toggle('contacts'); }, y: function () { toggle('rays'); },
    r: function () { viewer.camera = null; render(); }
  };
  const action = actions[e.key.length === 1 ? e.key.toLowerCase() : e.key];
  if (!action) return;
  e.preventDefault();
  action();
});
window.addEventListener('resize', requestRender);

// ---------------------------------------------------------------------------------------
// The test hook

function paintedPixels() {
  const pixels = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
  const background = rgbOf(BACKGROUND);
  let count = 0;
  for (let i = 0; i < pixels.length; i += 4) {
    if (Math.abs(pixels[i] - background[0]) + Math.abs(pixels[i + 1] - background[1]) +
        Math.abs(pixels[i + 2] - background[2]) > 24) {
      ++count;
    }
  }
  return count;
}

function writeState() {
  const view = viewer.view;
  const rect = canvas.getBoundingClientRect();
  const state = {
    ready: true,
    errors: (window.ovoidErrors || []).slice(),
    scene: run.scene,
    frame: viewer.frame,
    frames: run.frames,
    camera: { yaw: viewer.camera.yaw, pitch: viewer.camera.pitch,
              distance: viewer.camera.distance, target: viewer.camera.target,
              fov: viewer.camera.fov },
    canvas: { left: rect.left, top: rect.top, width: view.width, height: view.height,
              dpr: window.devicePixelRatio || 1 },
    mode: viewer.options.wire ? 'wire' : 'shaded',
    objects: run.objects.map(function (object) {
      const at = object.at.get(viewer.frame);
      return { n: object.n, type: object.type, kind: object.kind, colour: object.colour,
               present: !!at, pos: at || null,
               screen: at ? project(view, add(at, object.anchor)) : null,
               contacts: (object.contacts.get(viewer.frame) || []).length };
    }),
    rays: run.rays.length,
    rayHits: run.rays.filter(function (r) { return r.hit; }).length,
    pick: viewer.pick,
    picked: viewer.picked,
    picks: viewer.picks,
    selected: viewer.selected,
    drawn: viewer.polygons.length,
    painted: viewer.hooked ? paintedPixels() : null,
    resources: performance.getEntriesByType('resource').length
  };
  document.getElementById('ovoid-state').textContent = JSON.stringify(state);
}

function readHash() {
  const params = new URLSearchParams(location.hash.replace(/^#/, ''));
  function numbers(name) {
    const text = params.get(name);
    return text ? text.split(',').map(Number) : [];
  }
  function allFinite(list, count) {
    return list.length >= count && list.every(function (v) { return isFinite(v); });
  }
  viewer.hooked = Array.from(params.keys()).length > 0;
  const size = numbers('size');
  if (allFinite(size, 2) && size[0] > 0 && size[1] > 0) {
    ui.view.classList.add('fixed');
    ui.view.style.width = size[0] + 'px';
    ui.view.style.height = size[1] + 'px';
  }
  const mode = params.get('mode');
  if (mode === 'wire' || mode === 'shaded') viewer.options.wire = mode === 'wire';
  for (const option of ['paths', 'contacts', 'rays']) {
    if (params.has(option)) viewer.options[option] = params.get(option) !== '0';
  }
  const cam = numbers('cam');
  if (allFinite(cam, 6) && cam[2] > 0) {
    viewer.camera = { yaw: cam[0], pitch: Math.max(-89, Math.min(89, cam[1])), distance: cam[2],
                      target: [cam[3], cam[4], cam[5]],
                      fov: cam[6] > 0 && cam[6] < 170 ? cam[6] : 40 };
  }
  if (params.has('frame')) {
    viewer.frame = Math.max(0, Math.min(run.frames, Math.round(Number(params.get('frame'))) || 0));
  }
  if (params.has('select')) viewer.selected = Number(params.get('select')) || 0;
  render();
  viewer.picks = [];
  for (const text of params.getAll('pick')) {
    const pick = text.split(',').map(Number);
    if (allFinite(pick, 2)) pickAt(pick[0], pick[1]);
  }
}

buildLegend();
readHash();
window.addEventListener('hashchange', readHash);
