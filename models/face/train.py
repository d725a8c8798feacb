"""Training of the face network (see facedata.py for the data and the net)."""

import math
import time

import numpy as np

import facedata as fd

SHIFT = 3.0          # positives: face centre within +-SHIFT pixels of the way point
ROLL = 12.0          # positives: roll within +-ROLL degrees
SCALE = 0.1          # positives: scale within +-10 %


def positive(rng, crop, backgrounds):
    mirror = rng.random() < 0.5
    roll = rng.uniform(-ROLL, ROLL)
    scale = math.exp(rng.uniform(math.log(1 - SCALE), math.log(1 + SCALE)))
    tx, ty = rng.uniform(-SHIFT, SHIFT, 2)
    values, inside = fd.render_crop(crop, mirror, roll, scale, tx, ty)
    values = fd.relight(rng, values)
    if rng.random() < 0.5:
        values = np.where(inside, values, fd.random_window(rng, backgrounds[rng.integers(len(backgrounds))]))
    target = (tx, ty, 50 * math.log10(scale), roll / 4)
    return fd.finish(rng, values), target


def displaced_face(rng, crop, backgrounds):
    """A face too far off the way point or of the wrong size: a negative."""
    mirror = rng.random() < 0.5
    roll = rng.uniform(-ROLL, ROLL)
    kind = rng.random()
    if kind < 0.4:
        scale = math.exp(rng.uniform(math.log(0.9), math.log(1.1)))
        r = rng.uniform(5.0, 13.0)
        a = rng.uniform(0, 2 * math.pi)
        tx, ty = r * math.cos(a), r * math.sin(a)
    elif kind < 0.7:
        scale = math.exp(rng.uniform(math.log(1.35), math.log(3.5)))
        tx, ty = rng.uniform(-8, 8, 2)
    else:
        scale = math.exp(rng.uniform(math.log(0.3), math.log(0.75)))
        tx, ty = rng.uniform(-8, 8, 2)
    values, inside = fd.render_crop(crop, mirror, roll, scale, tx, ty)
    values = fd.relight(rng, values)
    background = fd.random_window(rng, backgrounds[rng.integers(len(backgrounds))])
    return fd.finish(rng, np.where(inside, values, background))


def non_face(rng, crop):
    mirror = rng.random() < 0.5
    roll = rng.uniform(-30, 30)
    scale = math.exp(rng.uniform(math.log(0.8), math.log(1.25)))
    tx, ty = rng.uniform(-3, 3, 2)
    values, _ = fd.render_crop(crop, mirror, roll, scale, tx, ty)
    return fd.finish(rng, fd.relight(rng, values))


def photo_window(rng, backgrounds):
    values = fd.random_window(rng, backgrounds[rng.integers(len(backgrounds))])
    if rng.random() < 0.5:
        values = values[:, ::-1]
    return fd.finish(rng, fd.relight(rng, values, 0.6))


def build(rng, faces, nonfaces, backgrounds, per_face, per_nonface, photo_count, displaced_count):
    pos, targets = [], []
    for crop in faces:
        for _ in range(per_face):
            p, t = positive(rng, crop, backgrounds)
            pos.append(p)
            targets.append(t)
    neg = []
    for crop in nonfaces:
        for _ in range(per_nonface):
            neg.append(non_face(rng, crop))
    for _ in range(photo_count):
        neg.append(photo_window(rng, backgrounds))
    for i in range(displaced_count):
        neg.append(displaced_face(rng, faces[i % len(faces)], backgrounds))
    return np.array(pos), np.array(targets, np.float64), np.array(neg)


def train(rng, net, pos, targets, neg, epochs, lr=3e-3, batch=256, log=print):
    x = np.concatenate([pos, neg])
    labels = np.concatenate([np.ones(len(pos)), np.zeros(len(neg))])
    tgt = np.concatenate([targets, np.zeros((len(neg), 4))])
    pos_weight = len(neg) / len(pos) * 0.5
    opt = fd.Adam(net.params(), lr)
    n = len(x)
    for epoch in range(epochs):
        opt.lr = lr * 0.5 * (1 + math.cos(math.pi * epoch / epochs))
        order = rng.permutation(n)
        total = 0.0
        t0 = time.time()
        for start in range(0, n, batch):
            idx = order[start:start + batch]
            xb = fd.net_input(x[idx])
            out, cache = net.forward(xb)
            loss, dout = fd.losses(out, labels[idx], tgt[idx], pos_weight, 0.25)
            grads = net.backward(cache, dout)
            opt.step(net.params(), grads, 1e-4)
            total += loss * len(idx)
            parts = parts + np.array(fd.losses.parts) * len(idx) if start else np.array(fd.losses.parts) * len(idx)
        log('epoch %d loss %.4f (class %.4f, regression %.4f) (%.1f s)' % ((epoch, total / n) + tuple(parts / n) + (time.time() - t0,)))
    return net


def scores(net, patches, batch=4096):
    outs = []
    for start in range(0, len(patches), batch):
        out, _ = net.forward(fd.net_input(patches[start:start + batch]))
        outs.append(out)
    return np.concatenate(outs)


def scan_logits(net, level):
    """The logit of every window of a grey image, as a map."""
    return net.image_outputs(level)[:, :, 0]


def hard_negatives(rng, net, backgrounds, threshold, limit):
    found = []
    for levels in backgrounds:
        for level in levels:
            logits = scan_logits(net, level)
            ys, xs = np.nonzero(logits > threshold)
            for y, x in zip(ys, xs):
                found.append(fd.to_bytes(level[y:y + fd.PATCH, x:x + fd.PATCH]))
    found = np.array(found) if found else np.zeros((0, fd.PATCH, fd.PATCH), np.uint8)
    if len(found) > limit:
        found = found[rng.choice(len(found), limit, replace=False)]
    return found


def warped_patch(level, x, y, lscale, roll):
    """The tracer's warped input: patch pixel p shows the image at
    pos + 10^l R( roll ) ( p - centre )."""
    s = 10.0 ** lscale
    c = math.cos(math.radians(roll))
    sn = math.sin(math.radians(roll))
    du = fd.GRID_U - fd.CENTRE
    dv = fd.GRID_V - fd.CENTRE
    xs = x + s * (c * du - sn * dv)
    ys = y + s * (sn * du + c * dv)
    return fd.to_bytes(fd.sample(level, xs, ys))


def local_inputs(rng, net, levels_list, t1, local_collect=4.0, tile=4, limit=None):
    """What the local tracer is shown on face-free photographs: for every
    reduction, the grid hits of the scan network clustered as the detector
    clusters them, each centre cut through the warp at its scale and roll.
    Returns the patches and their (level, x, y, l scale, roll, activity)."""
    patches, where = [], []
    for levels in levels_list:
        for li, level in enumerate(levels):
            out = net.image_outputs(level)
            oh, ow = out.shape[:2]
            oy, ox = rng.integers(0, tile, 2)
            ys = np.arange(oy, oh, tile)
            xs = np.arange(ox, ow, tile)
            grid = out[ys][:, xs]
            hits = []
            for a, b in zip(*np.nonzero(grid[:, :, 0] > t1)):
                o = grid[a, b]
                hits.append((float(o[0]), xs[b] + fd.CENTRE + o[1], ys[a] + fd.CENTRE + o[2],
                             float(o[3] * fd.OUTPUT_SCALE[3]), float(o[4] * fd.OUTPUT_SCALE[4])))
            hits.sort(key=lambda t: -t[0])
            clusters = []
            for hit in hits:
                for c in clusters:
                    if (hit[1] - c[0][1]) ** 2 + (hit[2] - c[0][2]) ** 2 < local_collect ** 2:
                        c.append(hit)
                        break
                else:
                    clusters.append([hit])
            for c in clusters:
                wsum = sum(m[0] for m in c)
                act, x, y, ls, roll = [sum(m[0] * m[k] for m in c) / wsum for k in range(5)]
                patches.append(warped_patch(level, x, y, ls, roll))
                where.append((li, x, y, ls, roll, act))
    patches = np.array(patches) if patches else np.zeros((0, fd.PATCH, fd.PATCH), np.uint8)
    if limit is not None and len(patches) > limit:
        keep = rng.choice(len(patches), limit, replace=False)
        patches = patches[keep]
        where = [where[i] for i in keep]
    return patches, where


def cascade_negatives(rng, scan, local, levels_list, t1, t2, limit):
    """The local tracer's false positives on face-free photographs: the
    inputs it accepts (scan activity + its own logit above t2)."""
    patches, where = local_inputs(rng, scan, levels_list, t1)
    if len(patches) == 0:
        return patches
    logits = scores(local, patches)[:, 0]
    acts = np.array([w[5] for w in where])
    found = patches[acts + logits > t2 - 2.0]
    if len(found) > limit:
        found = found[rng.choice(len(found), limit, replace=False)]
    return found
