// The run as the page holds it, the camera, and the drawing: a 2D canvas, our own
// perspective projection and the painter's algorithm (every polygon sorted by its mean
// depth and drawn from far to near), so that no GPU is needed.
//
// Numbers come from the embedded JSON exactly as the runner wrote them: the shortest
// decimal of each float, so Math.fround of a position gives the transcript's bits.

const PALETTE = ['#d62728', '#1f77b4', '#2ca02c', '#ff7f0e', '#9467bd',
                 '#8c564b', '#e377c2', '#17becf', '#bcbd22', '#7f7f7f'];
const MESH_PALETTE = ['#8593a8', '#a8997c', '#7fa38e', '#a58aa3'];
const BACKGROUND = '#f4f5f7';
const DEG = Math.PI / 180;
// Facets of a drawn ellipsoid: rings from pole to pole, and segments around.
const RINGS = 12;
const SEGMENTS = 20;

function num(v) {
  if (typeof v === 'number') return v;
  if (v === 'inf') return Infinity;
  if (v === '-inf') return -Infinity;
  return NaN;
}
function vec3(a, i) {
  i = i || 0;
  return [num(a[i]), num(a[i + 1]), num(a[i + 2])];
}
function finite3(p) {
  return isFinite(p[0]) && isFinite(p[1]) && isFinite(p[2]);
}
function add(a, b) { return [a[0] + b[0], a[1] + b[1], a[2] + b[2]]; }
function sub(a, b) { return [a[0] - b[0], a[1] - b[1], a[2] - b[2]]; }
function scale(a, s) { return [a[0] * s, a[1] * s, a[2] * s]; }
function dot(a, b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
function cross(a, b) {
  return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
}
function normalize(a) {
  const length = Math.hypot(a[0], a[1], a[2]);
  return length > 0 ? scale(a, 1 / length) : [0, 0, 0];
}
function rgbOf(hex) {
  const v = parseInt(hex.slice(1), 16);
  return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
}
function shaded(rgb, s) {
  return 'rgb(' + Math.round(rgb[0] * s) + ',' + Math.round(rgb[1] * s) + ',' +
      Math.round(rgb[2] * s) + ')';
}

// ---------------------------------------------------------------------------------------
// The run

function decodeRun(data) {
  const meshes = data.meshes.map(function (m) {
    const v = m.v.map(num);
    const lo = [Infinity, Infinity, Infinity];
    const hi = [-Infinity, -Infinity, -Infinity];
    for (let i = 0; i + 2 < v.length; i += 3) {
      for (let a = 0; a < 3; ++a) {
        if (isFinite(v[i + a])) {
          lo[a] = Math.min(lo[a], v[i + a]);
          hi[a] = Math.max(hi[a], v[i + a]);
        }
      }
    }
    const centre = lo[0] <= hi[0] ? scale(add(lo, hi), 0.5) : [0, 0, 0];
    return { v: v, t: m.t, lo: lo, hi: hi, centre: centre, triangles: m.t.length / 3 };
  });
  let nextColour = 0;
  let nextMesh = 0;
  const objects = data.objects.map(function (o) {
    const object = {
      n: o.n, type: o.type, registered: o.registered,
      ellipsoids: o.ellipsoids.map(function (e) { return { r: vec3(e.r), o: vec3(e.o) }; }),
      mesh: o.mesh >= 0 ? meshes[o.mesh] : null,
      at: new Map(),      // frame -> position
      path: [],           // [{frame, p}] in frame order
      contacts: new Map() // frame -> [{p, n, obj}]
    };
    let k = 0;
    for (const run of o.runs) {
      for (let i = 0; i < run[1]; ++i, ++k) {
        const p = vec3(o.pos, 3 * k);
        object.at.set(run[0] + i, p);
        object.path.push({ frame: run[0] + i, p: p });
      }
    }
    for (let i = 0; i + 8 <= o.contacts.length; i += 8) {
      const frame = o.contacts[i];
      if (!object.contacts.has(frame)) object.contacts.set(frame, []);
      object.contacts.get(frame).push(
          { p: vec3(o.contacts, i + 1), n: vec3(o.contacts, i + 4), obj: o.contacts[i + 7] });
    }
    object.kind = object.ellipsoids.length ? 'ellipsoid' : object.mesh ? 'mesh' : 'point';
    object.colour = object.kind === 'ellipsoid' ? PALETTE[nextColour++ % PALETTE.length]
                  : object.kind === 'mesh' ? MESH_PALETTE[nextMesh++ % MESH_PALETTE.length]
                  : '#555555';
    object.rgb = rgbOf(object.colour);
    // Where the object is looked at: its ellipsoid's centre, or the middle of its mesh.
    object.anchor = object.kind === 'ellipsoid' ? object.ellipsoids[0].o
                  : object.kind === 'mesh' ? object.mesh.centre : [0, 0, 0];
    return object;
  });
  const rays = data.rays.map(function (r) {
    return { frame: r.frame, s: vec3(r.s), e: vec3(r.e), hit: r.hit, p: vec3(r.p),
             n: vec3(r.nrm), obj: r.obj };
  });
  const run = { scene: data.scene, frames: data.frames, meshes: meshes, objects: objects,
                rays: rays, byNumber: new Map() };
  for (const object of objects) run.byNumber.set(object.n, object);
  run.bounds = sceneBounds(run);
  return run;
}

// A box around everything the run ever shows, to fit the camera to.
function sceneBounds(run) {
  const lo = [Infinity, Infinity, Infinity];
  const hi = [-Infinity, -Infinity, -Infinity];
  function take(p) {
    if (!finite3(p)) return;
    for (let a = 0; a < 3; ++a) {
      lo[a] = Math.min(lo[a], p[a]);
      hi[a] = Math.max(hi[a], p[a]);
    }
  }
  for (const object of run.objects) {
    for (const point of object.path) {
      for (const e of object.ellipsoids) {
        take(sub(add(point.p, e.o), e.r));
        take(add(add(point.p, e.o), e.r));
      }
      if (object.mesh && object.mesh.lo[0] <= object.mesh.hi[0]) {
        take(add(point.p, object.mesh.lo));
        take(add(point.p, object.mesh.hi));
      }
      if (object.kind === 'point') take(point.p);
    }
  }
  for (const ray of run.rays) {
    take(ray.s);
    take(ray.hit ? ray.p : ray.e);
  }
  if (!(lo[0] <= hi[0])) return { lo: [-1, -1, -1], hi: [1, 1, 1], centre: [0, 0, 0], radius: 1 };
  return { lo: lo, hi: hi, centre: scale(add(lo, hi), 0.5),
           radius: Math.max(0.5, 0.5 * Math.hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2])) };
}

// ---------------------------------------------------------------------------------------
// The camera: it orbits a target at a distance; yaw turns about y, pitch looks down.

function fitCamera(run, width, height) {
  const fov = 40;
  const b = run.bounds;
  const camera = { yaw: 35, pitch: 28, fov: fov, target: b.centre.slice(),
                   distance: b.radius / Math.sin(fov / 2 * DEG) };
  // Closer until the box's corners fill the canvas: their offsets from the middle shrink
  // about as the distance grows.
  for (let pass = 0; pass < 4; ++pass) {
    const view = viewOf(camera, width, height);
    let ratio = 0;
    for (let corner = 0; corner < 8; ++corner) {
      const p = [0, 1, 2].map(function (a) { return corner >> a & 1 ? b.hi[a] : b.lo[a]; });
      const c = toCamera(view, p);
      if (c[2] <= view.near) return camera;
      const s = toScreen(view, c);
      ratio = Math.max(ratio, Math.abs(s[0] - width / 2) / (0.45 * width),
                       Math.abs(s[1] - height / 2) / (0.45 * height));
    }
    if (!(ratio > 0)) break;
    camera.distance *= ratio;
  }
  return camera;
}

function viewOf(camera, width, height) {
  const yaw = camera.yaw * DEG;
  const pitch = camera.pitch * DEG;
  const back = [Math.cos(pitch) * Math.sin(yaw), Math.sin(pitch), Math.cos(pitch) * Math.cos(yaw)];
  const forward = scale(back, -1);
  const right = normalize([-forward[2], 0, forward[0]]);
  const up = cross(right, forward);
  return {
    eye: add(camera.target, scale(back, camera.distance)),
    right: right, up: up, forward: forward,
    focal: height / 2 / Math.tan(camera.fov / 2 * DEG),
    width: width, height: height,
    near: Math.max(camera.distance * 1e-3, 1e-4),
    // A light over the viewer's left shoulder.
    light: normalize(add(add(scale(forward, -1), scale(up, 0.55)), scale(right, -0.35)))
  };
}

function toCamera(view, p) {
  const d = sub(p, view.eye);
  return [dot(d, view.right), dot(d, view.up), dot(d, view.forward)];
}
function toScreen(view, c) {
  return [view.width / 2 + view.focal * c[0] / c[2], view.height / 2 - view.focal * c[1] / c[2]];
}
// A world point on the canvas, or null when it is behind the viewer.
function project(view, p) {
  if (!finite3(p)) return null;
  const c = toCamera(view, p);
  return c[2] > view.near ? toScreen(view, c) : null;
}

// The part of a polygon (camera coordinates) in front of the near plane.
function clipNear(points, near) {
  const out = [];
  for (let i = 0; i < points.length; ++i) {
    const a = points[i];
    const b = points[(i + 1) % points.length];
    if (a[2] >= near) out.push(a);
    if ((a[2] >= near) !== (b[2] >= near)) {
      const t = (near - a[2]) / (b[2] - a[2]);
      out.push([a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), near]);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Polygons of a frame

const UNIT_SPHERE = (function () {
  const rows = [];
  for (let i = 0; i <= RINGS; ++i) {
    const theta = Math.PI * i / RINGS;
    const row = [];
    for (let j = 0; j < SEGMENTS; ++j) {
      const phi = 2 * Math.PI * j / SEGMENTS;
      row.push([Math.sin(theta) * Math.cos(phi), Math.cos(theta), Math.sin(theta) * Math.sin(phi)]);
    }
    rows.push(row);
  }
  return rows;
})();

// Adds one world polygon of an object, shaded, clipped and projected, unless it faces away
// on a closed surface (an ellipsoid's far side is always hidden by its near side).
function addPolygon(list, view, world, object, closed, outward, wire) {
  for (const p of world) if (!finite3(p)) return;
  const count = world.length;
  // The normal from two edges of a triangle, or from the diagonals of a quad (a pole's
  // quad, with two corners at one point, included).
  let normal = normalize(count === 3 ? cross(sub(world[1], world[0]), sub(world[2], world[0]))
                                     : cross(sub(world[2], world[0]), sub(world[3], world[1])));
  let centroid = [0, 0, 0];
  for (const p of world) centroid = add(centroid, p);
  centroid = scale(centroid, 1 / count);
  if (outward && dot(normal, sub(centroid, outward)) < 0) normal = scale(normal, -1);
  const toViewer = sub(view.eye, centroid);
  const front = dot(normal, toViewer) >= 0;
  if (closed && !front) return;
  const camera = clipNear(world.map(function (p) { return toCamera(view, p); }), view.near);
  if (camera.length < 3) return;
  let depth = 0;
  for (const c of camera) depth += c[2];
  depth /= camera.length;
  // Lambert from the light; a mesh's back faces darker, since triangles collide only on
  // their front.
  const facing = front ? normal : scale(normal, -1);
  const lit = Math.max(0, dot(facing, view.light));
  const s = normal[0] === 0 && normal[1] === 0 && normal[2] === 0 ? 0.6
          : closed ? 0.42 + 0.58 * lit
          : front ? 0.5 + 0.5 * lit : 0.34 + 0.24 * lit;
  list.push({ screen: camera.map(function (c) { return toScreen(view, c); }), depth: depth,
              fill: shaded(object.rgb, s), object: object.n, wire: wire });
}

// A mesh's triangles as flat lists of nine coordinates: as they are for the wireframe, and
// cut into pieces no longer than target for the shaded surface, since the painter's
// algorithm sorts a large triangle by its middle and would draw it over an ellipsoid
// resting on it. The pieces keep the triangle's plane and winding.
function meshTriangles(mesh, target) {
  const v = mesh.v;
  const t = mesh.t;
  function corner(i) { return [v[3 * t[i]], v[3 * t[i] + 1], v[3 * t[i] + 2]]; }
  if (!mesh.whole) {
    mesh.whole = [];
    for (let i = 0; i + 2 < t.length; i += 3) {
      mesh.whole.push([corner(i), corner(i + 1), corner(i + 2)]);
    }
  }
  if (mesh.pieces && mesh.target === target) return mesh;
  mesh.target = target;
  // At most about 60000 pieces in all, however fine the target.
  for (let length = target; ; length *= 1.5) {
    let count = 0;
    const cuts = mesh.whole.map(function (tri) {
      const longest = Math.max(Math.hypot.apply(null, sub(tri[1], tri[0])),
                               Math.hypot.apply(null, sub(tri[2], tri[1])),
                               Math.hypot.apply(null, sub(tri[0], tri[2])));
      const n = isFinite(longest) ? Math.max(1, Math.min(8, Math.ceil(longest / length))) : 1;
      count += n * n;
      return n;
    });
    if (count > 60000 && cuts.some(function (n) { return n > 1; })) continue;
    mesh.pieces = [];
    mesh.whole.forEach(function (tri, k) {
      const n = cuts[k];
      const u = scale(sub(tri[1], tri[0]), 1 / n);
      const w = scale(sub(tri[2], tri[0]), 1 / n);
      function at(i, j) { return add(tri[0], add(scale(u, i), scale(w, j))); }
      for (let i = 0; i < n; ++i) {
        for (let j = 0; i + j < n; ++j) {
          mesh.pieces.push(n === 1 ? tri : [at(i, j), at(i + 1, j), at(i, j + 1)]);
          if (i + j < n - 1) mesh.pieces.push([at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)]);
        }
      }
    });
    return mesh;
  }
}

function framePolygons(run, view, frame, options) {
  const list = [];
  for (const object of run.objects) {
    const at = object.at.get(frame);
    if (!at) continue;
    if (object.mesh) {
      const mesh = meshTriangles(object.mesh, run.bounds.radius / 16);
      for (const tri of options.wire ? mesh.whole : mesh.pieces) {
        addPolygon(list, view, [add(tri[0], at), add(tri[1], at), add(tri[2], at)], object, false,
                   null, options.wire);
      }
    }
    for (const e of object.ellipsoids) {
      const centre = add(at, e.o);
      const corners = UNIT_SPHERE.map(function (row) {
        return row.map(function (u) {
          return [centre[0] + u[0] * e.r[0], centre[1] + u[1] * e.r[1], centre[2] + u[2] * e.r[2]];
        });
      });
      for (let i = 0; i < RINGS; ++i) {
        for (let j = 0; j < SEGMENTS; ++j) {
          const k = (j + 1) % SEGMENTS;
          const quad = [corners[i][j], corners[i + 1][j], corners[i + 1][k], corners[i][k]];
          addPolygon(list, view, quad, object, true, centre, false);
        }
      }
    }
  }
  list.sort(function (a, b) { return b.depth - a.depth; });
  return list;
}

function insidePolygon(x, y, points) {
  let inside = false;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
    const a = points[i];
    const b = points[j];
    if ((a[1] > y) !== (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) {
      inside = !inside;
    }
  }
  return inside;
}

// The object drawn at (x, y): the nearest polygon there. Wireframe meshes are solid for
// picking only where no ellipsoid is found, so that one behind a wire mesh can be picked.
function pickPolygon(polygons, x, y) {
  for (const wirePass of [false, true]) {
    for (let i = polygons.length - 1; i >= 0; --i) {
      const polygon = polygons[i];
      if (polygon.wire && !wirePass) continue;
      if (insidePolygon(x, y, polygon.screen)) return polygon.object;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------
// Drawing

function strokePath(ctx, view, points) {
  let drawing = false;
  ctx.beginPath();
  for (const p of points) {
    const s = project(view, p);
    if (!s) {
      drawing = false;
      continue;
    }
    if (drawing) ctx.lineTo(s[0], s[1]); else ctx.moveTo(s[0], s[1]);
    drawing = true;
  }
  ctx.stroke();
}

function arrow(ctx, view, from, to) {
  const a = project(view, from);
  const b = project(view, to);
  if (!a || !b) return;
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const length = Math.hypot(dx, dy);
  ctx.beginPath();
  ctx.moveTo(a[0], a[1]);
  ctx.lineTo(b[0], b[1]);
  if (length > 4) {
    const ux = dx / length;
    const uy = dy / length;
    const head = Math.min(7, length / 2);
    ctx.moveTo(b[0] - head * ux + head * 0.5 * uy, b[1] - head * uy - head * 0.5 * ux);
    ctx.lineTo(b[0], b[1]);
    ctx.lineTo(b[0] - head * ux - head * 0.5 * uy, b[1] - head * uy + head * 0.5 * ux);
  }
  ctx.stroke();
}

function drawPaths(ctx, view, run, frame) {
  for (const object of run.objects) {
    if (object.path.length < 2 || !object.at.has(frame)) continue;
    const moved = object.path.some(function (q) {
      return q.p[0] !== object.path[0].p[0] || q.p[1] !== object.path[0].p[1] ||
             q.p[2] !== object.path[0].p[2];
    });
    if (!moved) continue;
    const done = [];
    const ahead = [];
    for (const q of object.path) {
      const p = add(q.p, object.anchor);
      if (q.frame <= frame) done.push(p);
      if (q.frame >= frame) ahead.push(p);
    }
    ctx.lineWidth = 1.6;
    ctx.strokeStyle = object.colour;
    ctx.setLineDash([5, 4]);
    ctx.globalAlpha = 0.45;
    strokePath(ctx, view, ahead);
    ctx.setLineDash([]);
    ctx.globalAlpha = 0.9;
    strokePath(ctx, view, done);
    ctx.globalAlpha = 1;
  }
}

function drawContacts(ctx, view, run, frame, length) {
  ctx.lineWidth = 1.5;
  for (const object of run.objects) {
    for (const c of object.contacts.get(frame) || []) {
      ctx.strokeStyle = '#111111';
      arrow(ctx, view, c.p, add(c.p, scale(c.n, length)));
      const s = project(view, c.p);
      if (!s) continue;
      ctx.beginPath();
      ctx.arc(s[0], s[1], 4, 0, 2 * Math.PI);
      ctx.fillStyle = object.colour;
      ctx.fill();
      ctx.stroke();
    }
  }
}

function drawRays(ctx, view, run, frame, length) {
  for (const ray of run.rays) {
    const current = ray.frame === frame;
    ctx.globalAlpha = current ? 1 : 0.35;
    ctx.strokeStyle = '#1d232a';
    ctx.lineWidth = 1.2;
    ctx.setLineDash(ray.hit ? [] : [6, 4]);
    strokePath(ctx, view, [ray.s, ray.hit ? ray.p : ray.e]);
    ctx.setLineDash([]);
    const s = project(view, ray.s);
    if (s) {
      ctx.beginPath();
      ctx.arc(s[0], s[1], 3.5, 0, 2 * Math.PI);
      ctx.fillStyle = '#ffffff';
      ctx.fill();
      ctx.stroke();
    }
    const h = ray.hit ? project(view, ray.p) : null;
    if (h) {
      ctx.lineWidth = 2;
      ctx.beginPath();
      ctx.moveTo(h[0] - 5, h[1] - 5);
      ctx.lineTo(h[0] + 5, h[1] + 5);
      ctx.moveTo(h[0] - 5, h[1] + 5);
      ctx.lineTo(h[0] + 5, h[1] - 5);
      ctx.stroke();
      ctx.lineWidth = 1.2;
      arrow(ctx, view, ray.p, add(ray.p, scale(ray.n, length)));
    }
  }
  ctx.globalAlpha = 1;
}

function drawLabel(ctx, text, x, y) {
  ctx.font = 'bold 11px "DejaVu Sans", sans-serif';
  ctx.lineWidth = 3;
  ctx.strokeStyle = 'rgba(255,255,255,0.85)';
  ctx.strokeText(text, x, y);
  ctx.fillStyle = '#111111';
  ctx.fillText(text, x, y);
}

// The x, y and z axes as seen from the camera, in the lower right corner.
function drawAxes(ctx, view) {
  const ox = view.width - 34;
  const oy = view.height - 34;
  const axes = [['x', [1, 0, 0]], ['y', [0, 1, 0]], ['z', [0, 0, 1]]];
  ctx.lineWidth = 1.5;
  ctx.strokeStyle = '#3b434c';
  ctx.fillStyle = '#3b434c';
  ctx.font = '11px "DejaVu Sans", sans-serif';
  for (const [name, axis] of axes) {
    const x = ox + 22 * dot(axis, view.right);
    const y = oy - 22 * dot(axis, view.up);
    ctx.beginPath();
    ctx.moveTo(ox, oy);
    ctx.lineTo(x, y);
    ctx.stroke();
    ctx.fillText(name, x + 2, y + 4);
  }
}

// Draws the frame; returns the polygons as drawn, for picking.
function drawFrame(ctx, run, view, frame, options) {
  ctx.fillStyle = BACKGROUND;
  ctx.fillRect(0, 0, view.width, view.height);
  const polygons = framePolygons(run, view, frame, options);
  ctx.lineJoin = 'round';
  for (const polygon of polygons) {
    ctx.beginPath();
    const points = polygon.screen;
    ctx.moveTo(points[0][0], points[0][1]);
    for (let i = 1; i < points.length; ++i) ctx.lineTo(points[i][0], points[i][1]);
    ctx.closePath();
    ctx.strokeStyle = polygon.fill;
    if (polygon.wire) {
      ctx.lineWidth = 1;
    } else {
      // The outline in the fill's colour closes the hairline seams between facets.
      ctx.fillStyle = polygon.fill;
      ctx.fill();
      ctx.lineWidth = 1.2;
    }
    ctx.stroke();
  }
  const arrowLength = 0.12 * run.bounds.radius;
  if (options.paths) drawPaths(ctx, view, run, frame);
  if (options.contacts) drawContacts(ctx, view, run, frame, arrowLength);
  if (options.rays) drawRays(ctx, view, run, frame, arrowLength);
  for (const object of run.objects) {
    const at = object.at.get(frame);
    const s = at ? project(view, add(at, object.anchor)) : null;
    if (s) drawLabel(ctx, String(object.n), s[0] + 4, s[1] - 4);
  }
  if (options.selected) {
    let lo = [Infinity, Infinity];
    let hi = [-Infinity, -Infinity];
    for (const polygon of polygons) {
      if (polygon.object !== options.selected) continue;
      for (const p of polygon.screen) {
        lo = [Math.min(lo[0], p[0]), Math.min(lo[1], p[1])];
        hi = [Math.max(hi[0], p[0]), Math.max(hi[1], p[1])];
      }
    }
    if (lo[0] <= hi[0]) {
      ctx.setLineDash([4, 3]);
      ctx.lineWidth = 1.5;
      ctx.strokeStyle = '#111111';
      ctx.strokeRect(lo[0] - 4, lo[1] - 4, hi[0] - lo[0] + 8, hi[1] - lo[1] + 8);
      ctx.setLineDash([]);
    }
  }
  drawAxes(ctx, view);
  ctx.font = '12px "DejaVu Sans", sans-serif';
  ctx.fillStyle = '#3b434c';
  ctx.fillText('frame ' + frame + ' of ' + run.frames, 8, 16);
  return polygons;
}
