#!/usr/bin/python3
"""Builds the first face model and what its tests compare with.

    /usr/bin/python3 models/face/gen_face_model.py

needs Debian's python3-numpy and python3-skimage (for its data directory and
image reader) and nothing else; it downloads nothing, and every random draw
comes from one seed. It takes about half an hour on four cores. It writes:

- models/face/face_detector.txt: a vlf_TiledDetector (tiled method 2) whose
  scan tracer runs the 8-bit scan network on a grid and whose local tracer
  runs the 8-bit local network, through the warp, on each cluster of scan
  hits; specs with the eye distance as reference distance, and a reference
  graph of eyes, nose and mouth.
- models/face/face_detector_float.txt: the same detector with the float
  networks (vin_NetStack) before quantisation; the tests convert them.
- models/face/images/: astronaut.pgm and camera.pgm (one face each), the
  face-free photographs, and four 320 x 240 scenes of held-out faces on
  held-out photographs.
- tests/VisualSensing/common/src/v_IntNet/fixtures/FaceModelFixtures.h:
  held-out patches with both networks' outputs (8-bit elements and float
  bits), the scenes' face boxes and the held-out accuracies.
"""

import math
import os
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import facedata as fd  # noqa: E402
import modeltext as mt  # noqa: E402
import netexact as nx  # noqa: E402
import train as tr  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
IMAGES = os.path.join(HERE, 'images')
FIXTURES = os.path.join(ROOT, 'tests', 'VisualSensing', 'common', 'src', 'v_IntNet', 'fixtures')
SEED = 20240601

# Rejection thresholds of the two tracers: the scan logit, and the local
# one on the sum of the cluster's mean scan logit and its own.
SCAN_THRESHOLD = 1.0
LOCAL_THRESHOLD = 3.0
SCAN_ROUNDS = 2
LOCAL_ROUNDS = 1
EPOCHS = 20
# A smoke run of the whole pipeline (minutes; a model good for nothing).
QUICK = os.environ.get('FACE_MODEL_QUICK') == '1'
if QUICK:
    SCAN_ROUNDS, LOCAL_ROUNDS, EPOCHS = 1, 1, 1

# The reference graph in patch coordinates about the way point (the patch
# centre): the eyes (nodes 0 and 1, whose distance is the reference
# distance), the nose tip and the mouth centre, from the mean of the crops.
REF_NODES = [(0, fd.LEFT_EYE[0] - fd.FACE_CENTRE[0], fd.LEFT_EYE[1] - fd.FACE_CENTRE[1]),
             (1, fd.RIGHT_EYE[0] - fd.FACE_CENTRE[0], fd.RIGHT_EYE[1] - fd.FACE_CENTRE[1]),
             (2, 0.0, 1.5), (3, 0.0, 6.0)]

DETECTOR = {
    'min distance': 12.0, 'max distance': -1.0, 'scales per octave': 3, 'tile size': (4, 4),
    'local logger': (4.0, -1.0, -3.40282e38, 64), 'global logger': (5.0, -1.0, -3.40282e38, 64),
    'log2 scale to distance': 6.0, 'stage base': 2.0, 'min stage': -1, 'patch width': fd.PATCH,
    'patch height': fd.PATCH, 'tiled method': 2,
}

FACE_FREE = ['brick.png', 'grass.png', 'coffee.png', 'rocket.jpg', 'gravel.png', 'moon.png', 'text.png', 'coins.png',
             'chelsea.png']


def log(text):
    print('%s %s' % (time.strftime('%H:%M:%S'), text), flush=True)


# ---------------------------------------------------------------- training

def train_scan(rng, pos, tgt, neg, photos):
    net = fd.Net(rng, fd.CONVS)
    tr.train(rng, net, pos, tgt, neg, EPOCHS, log=log)
    for rnd in range(SCAN_ROUNDS):
        hard = tr.hard_negatives(rng, net, photos, -1.0, 15000)
        log('scan round %d: %d hard negatives' % (rnd + 1, len(hard)))
        neg = np.concatenate([neg, hard])
        tr.train(rng, net, pos, tgt, neg, EPOCHS, log=log)
    return net


def train_local(rng, scan, pos, tgt, neg, photos):
    # What the local tracer is shown: the scan's clusters, mined below the
    # scan threshold (and on two grids) for more of them.
    survivors = np.concatenate([tr.local_inputs(rng, scan, photos, -1.0)[0] for _ in range(2)])
    log('local network: %d scan clusters' % len(survivors))
    neg = np.concatenate([neg, survivors])
    net = fd.Net(rng, fd.LOCAL_CONVS)
    tr.train(rng, net, pos, tgt, neg, EPOCHS, log=log)
    for rnd in range(LOCAL_ROUNDS):
        hard = tr.hard_negatives(rng, net, photos, -1.0, 15000)
        cascade = tr.cascade_negatives(rng, scan, net, photos, SCAN_THRESHOLD, LOCAL_THRESHOLD, 15000)
        log('local round %d: %d hard and %d cascade negatives' % (rnd + 1, len(hard), len(cascade)))
        neg = np.concatenate([neg, hard, cascade])
        tr.train(rng, net, pos, tgt, neg, EPOCHS, log=log)
    return net


def choose_exponents(net, patches):
    """The output exponents of the 8-bit layers that keep the 8-bit outputs
    closest to the float ones on typical patches."""
    best = None
    for e0 in (-8, -7, -6, -5):
        for e1 in (-6, -5, -4):
            layers = nx.Layers.of_net(net, (e0, e1, -3))
            ref = layers.float_forward(patches)
            err = np.abs(layers.int8_forward(patches).astype(np.float64) * 2.0 ** -3 - ref)
            score = float(np.minimum(err, 2.0).mean())
            if best is None or score < best[0]:
                best = (score, (e0, e1, -3))
    return best[1]


# ---------------------------------------------------------------- writing

def float_stack_writer(t, layers):
    (k0, s0, n0), (k1, s1, n1) = layers.convs
    p0, p1 = layers.p0, layers.p1
    return lambda: mt.stack(t, 'vin_NetStack', [
        lambda: mt.conv_layer(t, 'vin_BundledConvLayer', 1, n0, k0, (fd.PATCH, fd.PATCH), s0, p0, (p0 * n0, p0),
                              layers.w0, layers.r_exp0, False),
        lambda: mt.norm_layer(t, 'vin_BundledNormLayer', (p0 * n0, p0), n0, fd.GROUND, p0),
        lambda: mt.biased_tanh_layer(t, 'vin_BiasedTanhLayer', (p0 * n0, p0), lambda: mt.float_image(t, layers.b0)),
        lambda: mt.conv_layer(t, 'vin_BundledConvLayer', n0, n1, k1, (p0 * n0, p0), s1, p1, (p1 * n1, p1), layers.w1,
                              layers.r_exp1, False),
        lambda: mt.biased_tanh_layer(t, 'vin_BiasedTanhLayer', (p1 * n1, p1), lambda: mt.float_image(t, layers.b1)),
        lambda: mt.full_layer(t, 'vin_FullLayer', (p1 * n1, p1), (fd.OUTPUTS, 1), layers.wf, layers.r_expf, False),
    ])


def int8_stack_writer(t, layers, q):
    (k0, s0, n0), (k1, s1, n1) = layers.convs
    p0, p1 = layers.p0, layers.p1
    return lambda: mt.stack(t, 'vin_Int8NetStack', [
        lambda: mt.conv_layer(t, 'vin_BundledConvInt8Layer', 1, n0, k0, (fd.PATCH, fd.PATCH), s0, p0, (p0 * n0, p0),
                              q['w0'], layers.r_exp0, True),
        lambda: mt.norm_layer(t, 'vin_BundledNormInt8Layer', (p0 * n0, p0), n0, fd.GROUND, p0),
        lambda: mt.biased_tanh_layer(t, 'vin_BiasedTanhInt8Layer', (p0 * n0, p0), lambda: mt.int8_image(t, *q['b0'])),
        lambda: mt.conv_layer(t, 'vin_BundledConvInt8Layer', n0, n1, k1, (p0 * n0, p0), s1, p1, (p1 * n1, p1), q['w1'],
                              layers.r_exp1, True),
        lambda: mt.biased_tanh_layer(t, 'vin_BiasedTanhInt8Layer', (p1 * n1, p1), lambda: mt.int8_image(t, *q['b1'])),
        lambda: mt.full_layer(t, 'vin_FullInt8Layer', (p1 * n1, p1), (fd.OUTPUTS, 1), q['wf'], layers.r_expf, True),
    ])


def output_map(bias, digits):
    """The vector map after a network: the scale of every output and its
    bias (scale times the trained bias), as the digits write them."""
    scale = [mt.library_float(digits(v)) for v in fd.OUTPUT_SCALE]
    vec = [mt.library_float(digits(v)) for v in bias]
    mat = [[scale[r] if c == r else 0.0 for c in range(fd.OUTPUTS)] for r in range(fd.OUTPUTS)]
    return mat, vec


def write_detector(path, scan_net, scan_bias, local_net, local_bias):
    """The tiled detector; scan_net and local_net write the networks (given
    the text), the biases make the vector maps (six digits, as the library
    writes them)."""
    digits = mt.g
    t = mt.Text()
    graph = lambda: mt.spatial_graph(t, REF_NODES)  # noqa: E731
    specs = lambda: mt.specs(t, fd.PATCH / 10.0, 0.1, tr.ROLL, 0, 1, fd.EYE_DISTANCE)  # noqa: E731
    indices = (0, 1, 2, 3, 4, -1, -1, -1)
    no_limits = (-1.0, -1.0, -1.0, -1.0)
    scan_map, local_map = output_map(scan_bias, digits), output_map(local_bias, digits)
    scan = lambda: mt.net_tracer(t, False, scan_net(t), lambda: mt.float_alt(t, *scan_map, digits),  # noqa: E731
                                 graph, specs, indices, SCAN_THRESHOLD, no_limits)
    local = lambda: mt.net_tracer(t, True, local_net(t), lambda: mt.float_alt(t, *local_map, digits),  # noqa: E731
                                  graph, specs, indices, LOCAL_THRESHOLD, no_limits)
    mt.tiled_detector(t, DETECTOR, scan, local)
    with open(path, 'w') as f:
        f.write(t.text())


def read_float_detector(path):
    """The two networks of the float detector (as Layers) and their vector
    maps' biases."""
    with open(path) as f:
        images, exps, vecs = mt.read_float_parts(f.read())
    scan = nx.Layers.of_parts(fd.CONVS, images, exps[0:3])
    local = nx.Layers.of_parts(fd.LOCAL_CONVS, images[scan.image_count():], exps[3:6])
    return scan, vecs[0], local, vecs[1]


def write_pgm(path, image):
    image = np.asarray(image, np.uint8)
    with open(path, 'wb') as f:
        f.write(b'P5\n%d %d\n255\n' % (image.shape[1], image.shape[0]))
        f.write(image.tobytes())


def reduced(image, longest):
    f = max(image.shape) / longest
    if f <= 1:
        return image
    return fd.transform.rescale(image, 1.0 / f, order=1, anti_aliasing=True, preserve_range=True, mode='edge')


def make_scenes(rng, faces):
    """Held-out faces pasted onto held-out photographs: each scene 320 x
    240, its faces' eye distances between 16 and 64 pixels. Returns the
    scenes and per scene the faces' (x, y, box side) of the detector's box
    (the patch's square about the face centre)."""
    layouts = [[(64, 90, 115), (18, 235, 180), (22, 270, 60)],
               [(40, 90, 120), (28, 230, 100)],
               [(16, 50, 50), (50, 190, 130), (20, 290, 200)],
               [(32, 70, 90), (24, 170, 180), (36, 260, 80)]]
    scenes, boxes = [], []
    order = rng.permutation(len(faces))
    used = 0
    for si, layout in enumerate(layouts):
        background = fd.grey(fd.HELD_OUT_PHOTOS[si])
        h, w = background.shape
        y0 = rng.integers(0, h - 240 + 1)
        x0 = rng.integers(0, w - 320 + 1)
        scene = background[y0:y0 + 240, x0:x0 + 320].copy()
        scene_boxes = []
        for eyes, cx, cy in layout:
            crop = faces[order[used % len(faces)]]
            used += 1
            k = eyes / fd.EYE_DISTANCE
            mirror = rng.random() < 0.5
            roll = rng.uniform(-5, 5)
            # scene pixel p shows the crop at the face coordinates of p
            size = int(math.ceil(fd.CROP * k * 1.5))
            u, v = np.meshgrid(np.arange(-size, size + 1, dtype=np.float64), np.arange(-size, size + 1, dtype=np.float64))
            c, s = math.cos(math.radians(roll)), math.sin(math.radians(roll))
            fx = (fd.CROP - 1) - fd.FACE_CENTRE[0] if mirror else fd.FACE_CENTRE[0]
            qx = fx + (c * u + s * v) / k
            qy = fd.FACE_CENTRE[1] + (-s * u + c * v) / k
            inside = (qx >= -0.5) & (qx <= fd.CROP - 0.5) & (qy >= -0.5) & (qy <= fd.CROP - 0.5)
            source = crop[:, ::-1] if mirror else crop
            values = fd.sample(source, qx, qy)
            values = (values - values.mean()) * math.exp(rng.uniform(-0.2, 0.2)) + values.mean() + rng.uniform(-15, 15)
            ys, xs = np.nonzero(inside)
            sy, sx = ys - size + cy, xs - size + cx
            ok = (sx >= 0) & (sx < 320) & (sy >= 0) & (sy < 240)
            scene[sy[ok], sx[ok]] = values[ys[ok], xs[ok]]
            scene_boxes.append((float(cx), float(cy), fd.PATCH * k))
        scenes.append(fd.to_bytes(scene + rng.normal(0, 2, scene.shape)))
        boxes.append(scene_boxes)
    return scenes, boxes


def held_out_patches(rng, test_f, test_n, photos):
    """The nominal held-out crops and augmented ones (faces and non-faces)."""
    nominal_f = [fd.to_bytes(fd.render_crop(c, False, 0, 1, 0, 0)[0]) for c in test_f]
    nominal_n = [fd.to_bytes(fd.render_crop(c, False, 0, 1, 0, 0)[0]) for c in test_n]
    aug_f = [tr.positive(rng, c, photos)[0] for c in test_f for _ in range(3)]
    aug_n = [tr.non_face(rng, c) for c in test_n for _ in range(3)]
    return np.array(nominal_f), np.array(nominal_n), np.array(aug_f), np.array(aug_n)


def c_array(name, values, kind, per_line=16):
    flat = np.asarray(values).ravel()
    lines = []
    for i in range(0, len(flat), per_line):
        if kind == 'u32':
            lines.append(', '.join('0x%08x' % int(v) for v in flat[i:i + per_line]))
        else:
            lines.append(', '.join('%d' % int(v) for v in flat[i:i + per_line]))
    ctype = {'u8': 'uint8', 'i8': 'int8', 'u32': 'uint32'}[kind]
    return 'inline constexpr %s %s[] = {\n    %s,\n};\n' % (ctype, name, ',\n    '.join(lines))


def write_fixtures(path, patches, labels, scan, local, scene_boxes, accuracy):
    out = ['// Generated by models/face/gen_face_model.py: do not edit.',
           '//',
           '// Held-out patches of the first face model (20 x 20 bytes each: the 20',
           '// held-out face and non-face crops as they are, then three augmented',
           '// copies of each) with the outputs of both of its networks: the 8-bit',
           '// elements (exponent faceOutputExp) of the quantised stacks and the bits',
           '// of the float stacks\' outputs, all computed by numpy as the network',
           '// library computes them. Then the face boxes of the committed scenes.',
           '',
           '#ifndef TESTS_FACE_MODEL_FIXTURES_H',
           '#define TESTS_FACE_MODEL_FIXTURES_H',
           '',
           '#include "Basic/Types.h"',
           '',
           'namespace faceModelFixtures',
           '{',
           '',
           'inline constexpr int32 patchSide = %d;' % fd.PATCH,
           'inline constexpr int32 patchCount = %d;' % len(patches),
           'inline constexpr int32 outputCount = %d;' % fd.OUTPUTS,
           'inline constexpr int32 outputExp = %d;' % scan['exp'],
           '']
    out.append('// The patches lie one below the other in images/heldout_patches.pgm.')
    out.append('// 1 for a face.')
    out.append(c_array('labels', labels, 'u8', 40))
    for name, res in (('scan', scan), ('local', local)):
        out.append(c_array(name + 'Int8Outputs', res['int8'], 'i8', 20))
        out.append(c_array(name + 'FloatOutputBits', res['float'].view(np.uint32), 'u32', 5))
    out.append('struct SceneFace\n{\n    int32 scene;\n    float x, y, side;\n};\n')
    rows = []
    for si, faces in enumerate(scene_boxes):
        for x, y, side in faces:
            rows.append('    { %d, %.1ff, %.1ff, %.4ff },' % (si, x, y, side))
    out.append('inline constexpr SceneFace sceneFaces[] = {\n%s\n};\n' % '\n'.join(rows))
    out.append('// Held-out accuracy (fraction of the 40 crops and of their 120 augmented')
    out.append('// copies classified right at logit 0), float and 8-bit:')
    for line in accuracy:
        out.append('// ' + line)
    out.append('')
    out.append('} // namespace faceModelFixtures')
    out.append('')
    out.append('#endif')
    with open(path, 'w') as f:
        f.write('\n'.join(out) + '\n')


def main():
    rng = np.random.default_rng(SEED)
    faces, nonfaces = fd.lfw()
    face_order = rng.permutation(100)
    nonface_order = rng.permutation(100)
    test_f, train_f = faces[face_order[:20]], faces[face_order[20:]]
    test_n, train_n = nonfaces[nonface_order[:20]], nonfaces[nonface_order[20:]]
    photos = [fd.pyramid(fd.grey(n)) for n in fd.TRAIN_PHOTOS]
    float_path = os.path.join(HERE, 'face_detector_float.txt')
    if '--from-float' not in sys.argv:
        # Training: everything else is derived from the float detector.
        log('data')
        if QUICK:
            photos_used = photos[:3]
            pos, tgt, neg = tr.build(rng, train_f, train_n, photos_used, 10, 5, 2000, 500)
        else:
            photos_used = photos
            pos, tgt, neg = tr.build(rng, train_f, train_n, photos_used, 150, 40, 30000, 8000)
        scan = train_scan(rng, pos, tgt, neg, photos_used)
        local = train_local(rng, scan, pos, tgt, neg, photos_used)
        sample = np.concatenate([pos[rng.choice(len(pos), 500, replace=False)],
                                 neg[rng.choice(len(neg), 500, replace=False)]])
        nets = []
        for name, net in (('scan', scan), ('local', local)):
            exps = choose_exponents(net, sample)
            log('%s exponents %s' % (name, exps))
            nets.append((nx.Layers.of_net(net, exps), (net.bf * fd.OUTPUT_SCALE).astype(np.float32)))
        write_detector(float_path, lambda t: float_stack_writer(t, nets[0][0]), nets[0][1],
                       lambda t: float_stack_writer(t, nets[1][0]), nets[1][1])

    scan_layers, scan_bias, local_layers, local_bias = read_float_detector(float_path)
    # Written again as read: the biases then have the digits the library
    # writes, in both detectors alike.
    write_detector(float_path, lambda t: float_stack_writer(t, scan_layers), scan_bias,
                   lambda t: float_stack_writer(t, local_layers), local_bias)
    results = {'scan': (scan_layers, scan_layers.quantized(), scan_bias),
               'local': (local_layers, local_layers.quantized(), local_bias)}
    write_detector(os.path.join(HERE, 'face_detector.txt'),
                   lambda t: int8_stack_writer(t, scan_layers, results['scan'][1]), scan_bias,
                   lambda t: int8_stack_writer(t, local_layers, results['local'][1]), local_bias)

    # What the tests compare with, drawn from a generator of its own.
    rng = np.random.default_rng(SEED + 1)
    nominal_f, nominal_n, aug_f, aug_n = held_out_patches(rng, test_f, test_n, photos)
    patches = np.concatenate([nominal_f, nominal_n, aug_f, aug_n])
    labels = np.concatenate([np.ones(20), np.zeros(20), np.ones(60), np.zeros(60)]).astype(np.uint8)
    fixture = {}
    accuracy = []
    for name in ('scan', 'local'):
        layers, q, bias = results[name]
        fl = layers.float_forward(patches)
        q8 = layers.int8_forward(patches, q)
        fixture[name] = {'int8': q8, 'float': fl, 'exp': layers.r_expf}
        logit_f = fl[:, 0].astype(np.float64) + bias[0]
        logit_8 = q8[:, 0].astype(np.float64) * 2.0 ** layers.r_expf + bias[0]
        for tag, logit in (('float', logit_f), ('8-bit', logit_8)):
            right = (logit > 0) == (labels > 0)
            accuracy.append('%s network, %s: crops %.3f (faces %d/20, non-faces %d/20), augmented %.3f (%d/120)' % (
                name, tag, right[:40].mean(), right[:20].sum(), right[20:40].sum(), right[40:].mean(), right[40:].sum()))
    for line in accuracy:
        log(line)

    os.makedirs(IMAGES, exist_ok=True)
    scenes, scene_boxes = make_scenes(rng, test_f)
    for i, scene in enumerate(scenes):
        write_pgm(os.path.join(IMAGES, 'scene%d.pgm' % i), scene)
    write_pgm(os.path.join(IMAGES, 'astronaut.pgm'), fd.to_bytes(fd.grey('astronaut.png')))
    write_pgm(os.path.join(IMAGES, 'camera.pgm'), fd.to_bytes(fd.grey('camera.png')))
    for name in FACE_FREE:
        write_pgm(os.path.join(IMAGES, os.path.splitext(name)[0] + '.pgm'), fd.to_bytes(reduced(fd.grey(name), 256)))
    write_pgm(os.path.join(IMAGES, 'heldout_patches.pgm'), patches.reshape(-1, fd.PATCH))
    write_fixtures(os.path.join(FIXTURES, 'FaceModelFixtures.h'), patches, labels, fixture['scan'], fixture['local'],
                   scene_boxes, accuracy)
    log('done')


if __name__ == '__main__':
    main()
