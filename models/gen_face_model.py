#!/usr/bin/python3
"""Trains the small face network and writes the face models beside this
file:

- face-detector.txt: a detector module around a tiled detector whose scan
  and local tracer is a net tracer with the 8-bit network;
- face-tracker.txt: a tracker module around a multi-face tracker with the
  same tiled detector, tracks of a scan revisor, a Gabor flow and an
  in-plane filter;
- face-detector-float.txt: the detector module with the float network the
  8-bit one is quantised from.

Data: skimage's lfw_subset (100 face and 100 non-face 25 x 25 crops) and
natural photographs of skimage/data without faces. Positives are the face
crops (mirrored, turned within +-12 degrees, scaled within +-10 %, shifted
by up to a pixel, relit, with noise); negatives the non-face crops, patches
of the photographs, and faces shifted, shrunk or enlarged. Faces 80 to 99
and non-faces 180 to 199 are held out (the scene of tests/api takes two of
the held-out faces). The astronaut photograph, on which the example
program is shown, is not used.

The network sees a 20 x 20 window (byte - 128, scaled as the net tracer
does): a fully connected layer of 24 outputs, a biased tanh, a fully
connected layer of one output and a biased tanh, whose output is the
activity (a face where it is above 0). The 8-bit network holds the same
weights quantised with one power-of-two exponent per weight image.

Seeded, nothing downloaded; the output is committed and CI never
retrains. To regenerate on Debian:

    apt-get install python3-numpy python3-skimage
    /usr/bin/python3 models/gen_face_model.py
"""

import os

import numpy as np
import skimage.color
import skimage.data
import skimage.io

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = skimage.data.data_dir
RNG = np.random.default_rng(20261228)
SIDE = 20
HIDDEN = 24
HELD_OUT = range(80, 100)
PHOTOS = ("brick.png", "coffee.png", "grass.png", "gravel.png", "rocket.jpg", "moon.png", "text.png",
          "camera.png", "page.png", "horse.png", "chelsea.png", "hubble_deep_field.jpg", "coins.png",
          "retina.jpg", "logo.png")
# The reference graph in window pixels about the window centre: the eyes
# (ids 0 and 1, whose distance is the reference distance), the nose tip and
# the mouth centre, where they lie in the crops.
REF_NODES = ((0, -3.6, -2.4), (1, 3.6, -2.4), (2, 0.0, 1.6), (3, 0.0, 4.8))
REF_DISTANCE = 7.2


def sample(image, cx, cy, side, roll=0.0):
    """side x side pixels about (cx, cy) of image, turned by roll degrees,
    resampled bilinearly to SIDE x SIDE (edges replicated). cx may be an
    array of centres on one row: then one window per centre."""
    t = np.deg2rad(roll)
    c, s = np.cos(t), np.sin(t)
    u = (np.arange(SIDE) + 0.5) / SIDE * side - side / 2
    uu, vv = np.meshgrid(u, u)
    cx = np.asarray(cx, dtype=np.float64)[..., None, None]
    x = np.clip(cx + c * uu - s * vv - 0.5, 0, image.shape[1] - 1)
    y = np.clip(cy + s * uu + c * vv - 0.5 + 0 * cx, 0, image.shape[0] - 1)
    x0, y0 = np.floor(x).astype(int), np.floor(y).astype(int)
    x1, y1 = np.minimum(x0 + 1, image.shape[1] - 1), np.minimum(y0 + 1, image.shape[0] - 1)
    fx, fy = x - x0, y - y0
    return (image[y0, x0] * (1 - fx) * (1 - fy) + image[y0, x1] * fx * (1 - fy) + image[y1, x0] * (1 - fx) * fy +
            image[y1, x1] * fx * fy)


def relight(patch):
    gain, offset = RNG.uniform(0.6, 1.3), RNG.uniform(-0.25, 0.25)
    gx, gy = RNG.uniform(-0.15, 0.15, 2)
    yy, xx = np.mgrid[0:SIDE, 0:SIDE] / SIDE - 0.5
    return np.clip(patch * gain + offset + gx * xx + gy * yy + RNG.normal(0, 0.02, patch.shape), 0, 1)


def training_set(faces, others):
    positives, negatives = [], []
    for i, face in enumerate(faces):
        if i in HELD_OUT:
            continue
        for k in range(60):
            image = face[:, ::-1] if k % 2 else face
            positives.append(relight(sample(image, 12.5 + RNG.uniform(-1, 1), 12.5 + RNG.uniform(-1, 1),
                                            25 * RNG.uniform(0.9, 1.1), RNG.uniform(-12, 12))))
        for k in range(20):
            mode = RNG.integers(3)
            if mode == 0:
                side, cx, cy = 25 * RNG.uniform(0.45, 0.6), 12.5 + RNG.uniform(-5, 5), 12.5 + RNG.uniform(-5, 5)
            elif mode == 1:
                side, cx, cy = 25 * RNG.uniform(1.6, 2.2), 12.5, 12.5
            else:
                d, a = RNG.uniform(8, 13), RNG.uniform(0, 2 * np.pi)
                side, cx, cy = 25, 12.5 + d * np.cos(a), 12.5 + d * np.sin(a)
            negatives.append(relight(sample(face, cx, cy, side)))
    for i, other in enumerate(others):
        if i in HELD_OUT:
            continue
        for k in range(20):
            negatives.append(relight(sample(other, 12.5 + RNG.uniform(-2, 2), 12.5 + RNG.uniform(-2, 2),
                                            25 * RNG.uniform(0.7, 1.1), RNG.uniform(-90, 90))))
    for image in photographs():
        for k in range(500):
            side = RNG.uniform(16, min(image.shape) / 1.5)
            cx = RNG.uniform(side / 2, image.shape[1] - side / 2)
            cy = RNG.uniform(side / 2, image.shape[0] - side / 2)
            negatives.append(sample(image, cx, cy, side))
    x = np.array(positives + negatives).reshape(len(positives) + len(negatives), -1)
    y = np.r_[np.ones(len(positives)), -np.ones(len(negatives))]
    return net_input(x), y, len(positives), len(negatives)


def net_input(values):
    """Values in [0, 1] as the bytes the tracer cuts, then its float input."""
    return (np.rint(values * 255) - 128) * 0.0078


def forward(params, x):
    w1, b1, w2, b2 = params
    hidden = np.tanh(x @ w1 + b1)
    return hidden, np.tanh(hidden @ w2 + b2[0])


def train(x, y, positives, negatives, params=None):
    if params is None:
        params = [RNG.normal(0, 0.05, (SIDE * SIDE, HIDDEN)), np.zeros(HIDDEN), RNG.normal(0, 0.3, HIDDEN),
                  np.zeros(1)]
    first, second = [np.zeros_like(p) for p in params], [np.zeros_like(p) for p in params]
    weight_positive = negatives / positives
    for step in range(3000):
        batch = RNG.integers(0, len(y), 512)
        xb, yb = x[batch], y[batch]
        hidden, out = forward(params, xb)
        weights = np.where(yb > 0, weight_positive, 1.0)
        d_out = weights * (out - 0.9 * yb) * (1 - out * out) / len(batch)
        d_hidden = np.outer(d_out, params[2]) * (1 - hidden * hidden)
        grads = [xb.T @ d_hidden + 1e-4 * params[0], d_hidden.sum(0), hidden.T @ d_out, np.array([d_out.sum()])]
        for j, g in enumerate(grads):
            first[j] = 0.9 * first[j] + 0.1 * g
            second[j] = 0.999 * second[j] + 0.001 * g * g
            m = first[j] / (1 - 0.9 ** (step + 1))
            v = second[j] / (1 - 0.999 ** (step + 1))
            params[j] -= 0.003 * m / (np.sqrt(v) + 1e-8)
    return params


def photographs():
    for name in PHOTOS:
        image = skimage.io.imread(os.path.join(DATA, name))
        if image.ndim == 3:
            image = skimage.color.rgb2gray(image[..., :3])
        image = image.astype(np.float64)
        yield image / (255.0 if image.max() > 1.5 else 1.0)


def hard_negatives(params, limit):
    """Windows of the photographs, scanned as the detector does (sides from
    20 pixels up by factors of 2^(1/4), a grid of 3 window pixels), that the
    network takes for faces: the most confident first."""
    found = []
    for image in photographs():
        side = 20.0
        while side <= min(image.shape):
            step = max(1, int(round(3 * side / SIDE)))
            half = side / 2
            centres = np.arange(half, image.shape[1] - half + 1, step)
            for cy in np.arange(half, image.shape[0] - half + 1, step):
                windows = sample(image, centres, cy, side).reshape(len(centres), -1)
                out = forward(params, net_input(windows))[1]
                for k in np.nonzero(out > -0.3)[0]:
                    found.append((out[k], windows[k]))
            side *= 2 ** 0.25
    found.sort(key=lambda item: -item[0])
    return np.array([w for _, w in found[:limit]]).reshape(-1, SIDE * SIDE)


def exponent_for(values):
    """The power-of-two exponent that takes the largest magnitude to 127 or
    just below."""
    peak = float(np.max(np.abs(values)))
    return int(np.ceil(np.log2(peak / 127.0))) if peak > 0 else -7


def quantised(values, exp):
    return np.clip(np.rint(np.asarray(values) / 2.0 ** exp), -128, 127).astype(int)


# ---------------------------------------------------------------- model text

def size_text(w, h):
    return "vin_ImageSize 1.00 { w = %d h = %d }" % (w, h)


def float_image(values, w, h):
    rows = np.asarray(values, dtype=np.float32).reshape(h, w)
    return "vin_Image 1.00 width = %d height = %d\n%s\n" % (
        w, h, "\n".join(", ".join("%.9g" % v for v in row) for row in rows))


def int8_image(values, w, h, exp):
    rows = quantised(values, exp).reshape(h, w)
    return "vin_Int8Image 1.00 { width = %d height = %d exp = %d\n%s\n}\n" % (
        w, h, exp, "\n".join(" ".join("%d" % v for v in row) for row in rows))


def float_net(params):
    w1, b1, w2, b2 = params
    return ("vin_NetStack 1.00 { layer arr = ebs_ObjectArr size = 4\n"
            "ebs_ObjectRef to vin_FullLayer 1.00 { f area = %s r area = %s weight image arr = vin_ImageArr 1.00 {\n%s}\n"
            "grad image arr = vin_ImageArr 1.00 { } r exp = -4 }\n"
            "ebs_ObjectRef to vin_BiasedTanhLayer 1.00 { r area = %s bias = %s}\n"
            "ebs_ObjectRef to vin_FullLayer 1.00 { f area = %s r area = %s weight image arr = vin_ImageArr 1.00 {\n%s}\n"
            "grad image arr = vin_ImageArr 1.00 { } r exp = -4 }\n"
            "ebs_ObjectRef to vin_BiasedTanhLayer 1.00 { r area = %s bias = %s}\n"
            "}\n") % (
        size_text(SIDE, SIDE), size_text(HIDDEN, 1), "".join(float_image(w1[:, k], SIDE, SIDE) for k in range(HIDDEN)),
        size_text(HIDDEN, 1), float_image(b1, HIDDEN, 1),
        size_text(HIDDEN, 1), size_text(1, 1), float_image(w2, HIDDEN, 1),
        size_text(1, 1), float_image(b2, 1, 1))


def int8_net(params, hidden_exp, out_exp):
    w1, b1, w2, b2 = params
    return ("vin_Int8NetStack 1.00 { layer arr = ebs_ObjectArr size = 4\n"
            "ebs_ObjectRef to vin_FullInt8Layer 1.00 { r exp = %d f area = %s r area = %s "
            "weight image arr = vin_Int8ImageArr 1.00 {\n%s} }\n"
            "ebs_ObjectRef to vin_BiasedTanhInt8Layer 1.00 { r area = %s bias = %s}\n"
            "ebs_ObjectRef to vin_FullInt8Layer 1.00 { r exp = %d f area = %s r area = %s "
            "weight image arr = vin_Int8ImageArr 1.00 {\n%s} }\n"
            "ebs_ObjectRef to vin_BiasedTanhInt8Layer 1.00 { r area = %s bias = %s}\n"
            "}\n") % (
        hidden_exp, size_text(SIDE, SIDE), size_text(HIDDEN, 1),
        "".join(int8_image(w1[:, k], SIDE, SIDE, exponent_for(w1[:, k])) for k in range(HIDDEN)),
        size_text(HIDDEN, 1), int8_image(b1, HIDDEN, 1, exponent_for(b1)),
        out_exp, size_text(HIDDEN, 1), size_text(1, 1), int8_image(w2, HIDDEN, 1, exponent_for(w2)),
        size_text(1, 1), int8_image(b2, 1, 1, exponent_for(b2)))


def graph_text(nodes):
    return ("egp_SpatialGraph 1.01 raw tag = \"\" spatial tag = \"\"\n"
            "principal mat = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\nnodes:\n%s\nend_of_nodes\n") % (
        "\n".join("id = %d bf = 0X80000000 pos = ( %g, %g, 0 )" % n for n in nodes))


def tracer_text(net):
    return ("vin_NetTracer 1.00 { warp input = false net = ebs_ObjectRef to %s"
            "vec map = ebs_ObjectRef to NULL\n"
            "ref graph ref = ebs_ObjectRef to %s"
            "specs ref = ebs_ObjectRef to vlf_Specs 1.01 tilt = 0 pan = 0 roll = 0 tilt dev = 0 pan dev = 0 "
            "roll dev = 12 trans dev = 0 scale dev = -1\n"
            "ref distance = vde_RefDistance 1.00 id1 = 0 id2 = 1 value = %g\n"
            "act index = 0 x index = -1 y index = -1 l scale index = -1 roll index = -1 tilt index = -1 "
            "pan index = -1 rej thr = 0 trans limit = -1 l scale limit = -1 roll limit = -1 cos roll index = -1 "
            "cos roll limit = -1 }\n") % (net, graph_text(REF_NODES), REF_DISTANCE)


def detector_text(net):
    tracer = tracer_text(net)
    return ("vlf_TiledDetector 1.03 {\n"
            "min distance = 14 max distance = -1\n"
            "quadrants = ebs_BoolArr size = 4 ( true, false, false, false )\n"
            "scales per octave = 4\n"
            "tile size = vlf_PatchSize 1.00 width = 3 height = 3\n"
            "min image size = vlf_PatchSize 1.00 width = 20 height = 20\n"
            "scan tracer = ebs_ObjectRef to %s"
            "local tracer = ebs_ObjectRef to %s"
            "sensitivity = 0\n"
            "local logger = vlf_HitLogger 1.00 { collect distance = 6 prune distance = -1 min weight = 0 "
            "pre alloc = 64 }\n"
            "global logger = vlf_HitLogger 1.00 { collect distance = 4 prune distance = -1 min weight = 0 "
            "pre alloc = 64 }\n"
            "log2 scale to distance = 4\n"
            "stage base = 2 min stage = -1\n"
            # A detection needs a cluster weight above 2^0.5, whatever the
            # sensitivity.
            "sens scl op = ebs_ObjectRef to vop_LinInterpSclOp 1.00 size = 1\n0 --> 0.5\n"
            "patch width = %d patch height = %d\n"
            "shared data = ebs_ObjectRef to NULL\n"
            "tiled method = 1\n"
            "}\n") % (tracer, tracer, SIDE, SIDE)


def detector_module_text(detector):
    return ("vde_DetectorModule\n"
            "epi_Module version = 2.01\nmodule id = 1\nprocess approved only = true\n"
            "1.02\n"
            "detector = ebs_ObjectRef to %s"
            "shared data = ebs_ObjectRef to NULL\n"
            "scan region = ets_IntRect vecMin = ( 0, 0 ) vecMax = ( 0, 0 )\n"
            "pass color image = false\n"
            "allow roll change = true\nallow pan change = false\nallow tilt change = false\n"
            "allow sensitivity change = true\nallow max objects change = true\n") % detector


def tracker_module_text(detector):
    eyes = graph_text(((0, -12, 0), (1, 12, 0)))
    kalman = "ebs_ObjectRef to vtr_KalmanScalarFilter 1.00 p init = ( 4, 4, 0 ) q = ( 0.5, 0.5, 0 ) r = 1\n"
    tracker = ("vtr_MultiTracker 1.00\n"
               "detector = ebs_ObjectRef to %s"
               "track = ebs_ObjectRef to vtr_StdTrack 1.01\n"
               "revisor = ebs_ObjectRef to vtr_ScanRevisor 1.01\n"
               "region = vde_BoxParam 1.01 aspect ratio = 1 scale = 10 offset = ( 0, 0 ) pose offset = ( 0, 0, 0 )\n"
               "ref distance = vde_RefDistance 1.00 id1 = 0 id2 = 1 value = 0\n"
               "size ratio = 1.5 roll range = 30 pan range = 0 sensitivity = 0\n"
               "flow = ebs_ObjectRef to vtr_GaborFlow 1.02\n"
               "gabor param = egc_GaborParam 1.00 levels = 3 directions = 8 maximum = 1.5708 factor = 0.707107 "
               "sigma = 6.28319 precision = 3\n"
               "ref graph = ebs_ObjectRef to %s"
               "ref distance = vde_RefDistance 1.00 id1 = 0 id2 = 1 value = 32\n"
               "work width = 64 y offs = 0\n"
               "init cluster = ege_Cluster2D 1.00 size = 16\n%s\n"
               "disp iterations = 3 sim thr = 0.5 conf offset = -0.5 track type = ets_RIGID "
               "filter warp coord adjust = false\n"
               "filter = ebs_ObjectRef to vtr_RigidPlanarFilter 1.00\n"
               "ref graph = ebs_ObjectRef to %s"
               "x filter = %sy filter = %s"
               "scale filter = ebs_ObjectRef to NULL\nroll filter = ebs_ObjectRef to NULL\nsmoothness = 1\n"
               "graph sim thr = vtr_Range 1.00 min = 0.5 max = 0.9\n"
               "revision interval = vtr_Range 1.00 min = 0 max = 0\n"
               "quality = 0.5 smoothness = 0.5\n"
               "match graph sim thr = 0.3 identity graph sim thr = 0.8\n"
               "detection interval = vtr_Range 1.00 min = 0 max = 0\n"
               "region = ets_IntRect vecMin = ( 0, 0 ) vecMax = ( 0, 0 )\n"
               "blind region = ebs_ObjectRef to vde_BoxParam 1.01 aspect ratio = 1 scale = 8 offset = ( 0, 0 ) "
               "pose offset = ( 0, 0, 0 )\n"
               "scale range = vtr_Range 1.00 min = 0 max = 0\n"
               "roll range = vtr_Range 1.00 min = -45 max = 45\n"
               "pan range = vtr_Range 1.00 min = 0 max = 0\n"
               "tilt range = vtr_Range 1.00 min = 0 max = 0\n"
               "detector sensitivity = 0 detector sensitivity offset = 0 quality = 1 smoothness = 0 "
               "frame rate = 30\n") % (
        detector, eyes, "\n".join("( %d, %d )" % (14 + 12 * (k % 4), 14 + 12 * (k // 4)) for k in range(16)),
        eyes, kalman, kalman)
    return ("vde_TrackerModule\n"
            "epi_Module version = 2.01\nmodule id = 1\nprocess approved only = true\n"
            "1.02\n"
            "tracker = ebs_ObjectRef to %s"
            "pass color image = false\n"
            "allow region change = true\nallow roll change = true\nallow pan change = false\n"
            "allow tilt change = false\nallow sensitivity change = true\nallow smoothness change = true\n"
            "allow quality change = true\n"
            "box param = vde_BoxParam 1.01 aspect ratio = 1 scale = 6 offset = ( 0, 0 )\n") % tracker


def main():
    lfw = np.load(os.path.join(DATA, "lfw_subset.npy"))
    faces, others = lfw[:100], lfw[100:]
    x, y, positives, negatives = training_set(faces, others)
    params = train(x, y, positives, negatives)
    # Four rounds of the windows of the photographs it still takes for faces.
    for round in range(4):
        extra = hard_negatives(params, 4000)
        print("round %d: %d hard negatives" % (round + 1, len(extra)))
        x = np.r_[x, net_input(extra)]
        y = np.r_[y, -np.ones(len(extra))]
        negatives += len(extra)
        params = train(x, y, positives, negatives, params)
    _, out = forward(params, x)
    held_others = net_input(np.array([sample(others[i], 12.5, 12.5, 25).reshape(-1) for i in HELD_OUT]))
    held_faces = net_input(np.array([sample(faces[i], 12.5, 12.5, 25).reshape(-1) for i in HELD_OUT]))
    print("training set: %d faces %.3f right, %d others %.3f right" % (
        positives, (out[y > 0] > 0).mean(), negatives, (out[y < 0] < 0).mean()))
    print("held out: faces %.2f right, others %.2f right" % (
        (forward(params, held_faces)[1] > 0).mean(), (forward(params, held_others)[1] < 0).mean()))
    # The 8-bit sums in steps of 1/16 up to 8 (saturated beyond): the tanh
    # that follows is flat past 3.
    hidden_exp = out_exp = -4
    print("8-bit sums: hidden exponent %d, output exponent %d" % (hidden_exp, out_exp))
    detector8 = detector_text(int8_net(params, hidden_exp, out_exp))
    with open(os.path.join(HERE, "face-detector.txt"), "w") as out_file:
        out_file.write(detector_module_text(detector8))
    with open(os.path.join(HERE, "face-detector-float.txt"), "w") as out_file:
        out_file.write(detector_module_text(detector_text(float_net(params))))
    with open(os.path.join(HERE, "face-tracker.txt"), "w") as out_file:
        out_file.write(tracker_module_text(detector8))


if __name__ == "__main__":
    main()
