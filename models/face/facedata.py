"""Data, augmentation and the small face network of the first face model.

Everything comes from Debian's python3-skimage (its data directory): the
face and non-face crops of lfw_subset.npy (25 x 25, grey, in [0, 1]) and
photographs without faces. Every random draw comes from a numpy Generator
seeded by the caller, so a run is reproducible.
"""

import math
import os

import numpy as np
from skimage import color, io, transform

DATA = '/usr/lib/python3/dist-packages/skimage/data'

# The network input: a PATCH x PATCH window whose pixel (10, 10) is the way
# point (the tracer cuts from lrint( pos - PATCH / 2 )).
PATCH = 20
CENTRE = PATCH // 2

# Where the face lies in an upright crop: its centre (x, y) in crop pixel
# coordinates and the two eye centres (found on the mean of the crops).
CROP = 25
FACE_CENTRE = (11.0, 12.0)
LEFT_EYE = (6.0, 8.0)
RIGHT_EYE = (15.5, 8.0)
EYE_DISTANCE = RIGHT_EYE[0] - LEFT_EYE[0]

# The photographs the negatives are cut from, and the ones held out for the
# scenes (never seen in training). Photographs with faces (astronaut, camera)
# are test images only.
TRAIN_PHOTOS = ['gravel.png', 'moon.png', 'text.png', 'chelsea.png', 'coins.png', 'page.png', 'clock_motion.png',
                'horse.png', 'hubble_deep_field.jpg', 'motorcycle_left.png', 'color.png', 'cell.png', 'ihc.png',
                'logo.png', 'retina.jpg', 'bw_text.png', 'phantom.png', 'microaneurysms.png']
HELD_OUT_PHOTOS = ['brick.png', 'grass.png', 'coffee.png', 'rocket.jpg']


def grey(name):
    """A photograph of the data directory as grey float values in [0, 255]."""
    image = io.imread(os.path.join(DATA, name))
    if image.ndim == 3:
        if image.shape[2] == 4:
            image = image[:, :, :3]
        image = color.rgb2gray(image) * 255.0
    elif image.dtype == np.bool_:
        image = image * 255.0
    else:
        image = image.astype(np.float64)
        if image.max() <= 1.0:
            image = image * 255.0
    return np.asarray(image, np.float64)


def to_bytes(values):
    return np.clip(np.rint(values), 0, 255).astype(np.uint8)


def lfw():
    """The 100 face and 100 non-face crops as values in [0, 255]."""
    crops = np.load(os.path.join(DATA, 'lfw_subset.npy')) * 255.0
    return crops[:100], crops[100:]


def sample(image, xs, ys):
    """Bilinear samples at float positions (pixel centres at integers); the
    edge pixels repeat outside the image."""
    h, w = image.shape
    xs = np.clip(xs, 0.0, w - 1.0)
    ys = np.clip(ys, 0.0, h - 1.0)
    x0 = np.minimum(np.floor(xs).astype(np.int64), w - 2 if w > 1 else 0)
    y0 = np.minimum(np.floor(ys).astype(np.int64), h - 2 if h > 1 else 0)
    fx = xs - x0
    fy = ys - y0
    x1 = np.minimum(x0 + 1, w - 1)
    y1 = np.minimum(y0 + 1, h - 1)
    top = image[y0, x0] * (1 - fx) + image[y0, x1] * fx
    bottom = image[y1, x0] * (1 - fx) + image[y1, x1] * fx
    return top * (1 - fy) + bottom * fy


GRID_U, GRID_V = np.meshgrid(np.arange(PATCH, dtype=np.float64), np.arange(PATCH, dtype=np.float64))


def face_coordinates(mirror, roll, scale, tx, ty, size=PATCH):
    """Crop coordinates of every patch pixel when the face lies in the patch
    with its centre at (CENTRE + tx, CENTRE + ty), scale times its nominal
    size, rolled by roll degrees (positive: clockwise on the screen, the
    rotation [[c, -s], [s, c]] in coordinates with y down)."""
    if size == PATCH:
        u, v = GRID_U, GRID_V
    else:
        u, v = np.meshgrid(np.arange(size, dtype=np.float64), np.arange(size, dtype=np.float64))
    du = u - (size // 2 + tx)
    dv = v - (size // 2 + ty)
    c = math.cos(math.radians(roll))
    s = math.sin(math.radians(roll))
    fx = (CROP - 1) - FACE_CENTRE[0] if mirror else FACE_CENTRE[0]
    qx = fx + (c * du + s * dv) / scale
    qy = FACE_CENTRE[1] + (-s * du + c * dv) / scale
    return qx, qy


def render_crop(crop, mirror, roll, scale, tx, ty):
    """The patch of a crop placed by face_coordinates (the crop's edge pixels
    repeating outside it) and the mask of the pixels inside the crop."""
    source = crop[:, ::-1] if mirror else crop
    qx, qy = face_coordinates(mirror, roll, scale, tx, ty)
    inside = (qx >= -0.5) & (qx <= CROP - 0.5) & (qy >= -0.5) & (qy <= CROP - 0.5)
    return sample(source, qx, qy), inside


def relight(rng, values, strength=1.0):
    """Contrast, brightness, a linear light gradient and gamma."""
    mean = values.mean()
    gain = math.exp(rng.uniform(-0.55, 0.45) * strength)
    offset = rng.uniform(-45, 45) * strength
    gx, gy = rng.uniform(-2.0, 2.0, 2) * strength
    out = (values - mean) * gain + mean + offset + gx * (GRID_U - CENTRE) + gy * (GRID_V - CENTRE)
    out = np.clip(out, 0, 255)
    gamma = math.exp(rng.uniform(-0.35, 0.35) * strength)
    return 255.0 * (out / 255.0) ** gamma


def blur(values):
    """A 3 x 3 binomial blur with repeated edges."""
    p = np.pad(values, 1, mode='edge')
    r = (p[:, :-2] + 2 * p[:, 1:-1] + p[:, 2:]) / 4
    return (r[:-2] + 2 * r[1:-1] + r[2:]) / 4


def finish(rng, values, noise=6.0):
    """Optional blur and sensor noise, then bytes."""
    if rng.random() < 0.3:
        values = blur(values)
    values = values + rng.normal(0, rng.uniform(0, noise), values.shape)
    return to_bytes(values)


def pyramid(image, per_octave=3, smallest=PATCH):
    """Reductions by 2^(k / per_octave) down to the patch size."""
    levels = []
    k = 0
    while True:
        f = 2.0 ** (k / per_octave)
        h, w = image.shape
        if h / f < smallest or w / f < smallest:
            break
        levels.append(transform.rescale(image, 1.0 / f, order=1, anti_aliasing=f > 1.0, preserve_range=True,
                                        mode='edge') if k > 0 else image)
        k += 1
    return levels


def random_window(rng, levels):
    level = levels[rng.integers(len(levels))]
    h, w = level.shape
    y = rng.integers(0, h - PATCH + 1)
    x = rng.integers(0, w - PATCH + 1)
    return level[y:y + PATCH, x:x + PATCH]


# ---------------------------------------------------------------- the float network
#
# conv1: 8 kernels of 4 x 4, step 2, on the 20 x 20 input (9 x 9 positions);
# each position's 8 values normalised to unit length (ground 0.01); tanh of
# them plus a bias per kernel; conv2: 8 kernels of 3 x 3 x 8, step 1 (7 x 7
# positions); tanh plus a bias per kernel; fully connected to 5 outputs:
# the face logit, the shift (x, y) to the face centre in pixels, 50 log10 of
# the face scale and the roll / 4 in degrees. The output biases and scales
# live in the tracer's vector map.

GROUND = 0.01
OUTPUTS = 5
OUTPUT_SCALE = np.array([1.0, 1.0, 1.0, 0.02, 4.0])
# (kernel size, step, kernels) of the two convolutions of the scan network
# and of the local one, which looks again at the clusters of scan hits.
CONVS = [(4, 2, 8), (3, 1, 8)]
LOCAL_CONVS = [(4, 2, 12), (3, 1, 16)]


def net_input(patches):
    """(byte - 128) x 0.0078, as the tracer feeds a float network."""
    return (patches.astype(np.float32) - np.float32(128)) * np.float32(0.0078)


def windows(x, k, step, dilation=1):
    """(N, H, W, C) -> (N, H', W', k k C): the k x k windows (taps dilation
    apart, origins step apart) in row order, each tap's channels together."""
    n, h, w, c = x.shape
    oh = (h - dilation * (k - 1) - 1) // step + 1
    ow = (w - dilation * (k - 1) - 1) // step + 1
    s = x.strides
    view = np.lib.stride_tricks.as_strided(
        x, shape=(n, oh, ow, k, k, c), strides=(s[0], s[1] * step, s[2] * step, s[1] * dilation, s[2] * dilation, s[3]))
    return view.reshape(n, oh, ow, k * k * c)


def sizes(convs):
    side = PATCH
    out = []
    for k, step, kernels in convs:
        side = (side - k) // step + 1
        out.append(side)
    return out


class Net:
    def __init__(self, rng, convs=CONVS):
        self.convs = list(convs)
        self.final_side = sizes(self.convs)[-1]
        self.features_count = self.final_side * self.final_side * self.convs[-1][2]
        self.w = []
        self.b = []
        cin = 1
        for k, step, kernels in self.convs:
            self.w.append(rng.normal(0, 1.0 / math.sqrt(k * k * cin), (k * k * cin, kernels)).astype(np.float32))
            self.b.append(np.zeros(kernels, np.float32))
            cin = kernels
        self.wf = rng.normal(0, 1.0 / math.sqrt(self.features_count),
                             (self.features_count, OUTPUTS)).astype(np.float32)
        self.bf = np.zeros(OUTPUTS, np.float32)

    def params(self):
        return self.w + self.b + [self.wf, self.bf]

    def set_params(self, params):
        n = len(self.convs)
        self.w = list(params[:n])
        self.b = list(params[n:2 * n])
        self.wf, self.bf = params[2 * n], params[2 * n + 1]

    def features(self, x, image=False):
        """The maps after each stage: patches (N, 20, 20) give strided maps;
        image=True evaluates every window origin of (1, H, W) at once
        (the steps become tap distances)."""
        h = x[..., None]
        dilation = 1
        caches = []
        for i, (k, step, kernels) in enumerate(self.convs):
            if image:
                cols = windows(h, k, 1, dilation)
                dilation *= step
            else:
                cols = windows(h, k, step)
            z = cols @ self.w[i]
            if i == 0:
                inv = 1.0 / np.sqrt((z * z).sum(-1, keepdims=True) + np.float32(GROUND))
                a = z * inv
            else:
                inv = None
                a = z
            h = np.tanh(a + self.b[i])
            caches.append((cols, z, inv, h))
        return h, caches, dilation

    def forward(self, x):
        h, caches, _ = self.features(x)
        flat = h.reshape(x.shape[0], self.features_count)
        return flat @ self.wf + self.bf, (caches, flat)

    def backward(self, cache, dout):
        caches, flat = cache
        gwf = flat.T @ dout
        gbf = dout.sum(0)
        dh = (dout @ self.wf.T).reshape(caches[-1][3].shape)
        gw = [None] * len(self.convs)
        gb = [None] * len(self.convs)
        for i in reversed(range(len(self.convs))):
            cols, z, inv, h = caches[i]
            k, step, kernels = self.convs[i]
            da = dh * (1 - h * h)
            gb[i] = da.reshape(-1, kernels).sum(0)
            dz = da if inv is None else da * inv - z * ((da * z).sum(-1, keepdims=True) * inv ** 3)
            gw[i] = cols.reshape(-1, cols.shape[-1]).T @ dz.reshape(-1, kernels)
            if i > 0:
                dcols = dz @ self.w[i].T
                prev = caches[i - 1][3]
                dprev = np.zeros_like(prev)
                n, oh, ow, _ = dcols.shape
                cin = prev.shape[-1]
                dcols = dcols.reshape(n, oh, ow, k, k, cin)
                for a in range(k):
                    for b in range(k):
                        dprev[:, a:a + step * (oh - 1) + 1:step, b:b + step * (ow - 1) + 1:step] += dcols[:, :, :, a, b]
                dh = dprev
        return gw + gb + [gwf, gbf]

    def image_outputs(self, image):
        """Every output of every window origin of a grey image (bytes), as
        (oh, ow, OUTPUTS)."""
        x = net_input(to_bytes(image))[None]
        h, _, dilation = self.features(x, image=True)
        h = h[0]
        side = self.final_side
        oh = h.shape[0] - dilation * (side - 1)
        ow = h.shape[1] - dilation * (side - 1)
        wf = self.wf.reshape(side, side, -1, OUTPUTS)
        out = np.broadcast_to(self.bf, (oh, ow, OUTPUTS)).astype(np.float32).copy()
        for i in range(side):
            for j in range(side):
                out += h[dilation * i:dilation * i + oh, dilation * j:dilation * j + ow] @ wf[i, j]
        return out


class Adam:
    def __init__(self, params, lr):
        self.lr = lr
        self.m = [np.zeros_like(p) for p in params]
        self.v = [np.zeros_like(p) for p in params]
        self.t = 0

    def step(self, params, grads, decay=0.0):
        self.t += 1
        b1, b2 = 0.9, 0.999
        for p, g, m, v in zip(params, grads, self.m, self.v):
            g = g + decay * p
            m *= b1
            m += (1 - b1) * g
            v *= b2
            v += (1 - b2) * g * g
            mh = m / (1 - b1 ** self.t)
            vh = v / (1 - b2 ** self.t)
            p -= (self.lr * mh / (np.sqrt(vh) + 1e-8)).astype(np.float32)


def losses(out, labels, targets, pos_weight, reg_weight):
    """Logistic loss of the logit, Huber loss of the four regressions on the
    faces; returns the loss and its gradient."""
    logit = out[:, 0].astype(np.float64)
    p = 1.0 / (1.0 + np.exp(-np.clip(logit, -30, 30)))
    w = np.where(labels > 0, pos_weight, 1.0)
    loss = -(w * (labels * np.log(p + 1e-12) + (1 - labels) * np.log(1 - p + 1e-12))).sum()
    dout = np.zeros_like(out, dtype=np.float64)
    dout[:, 0] = w * (p - labels)
    face = labels > 0
    diff = (out[:, 1:].astype(np.float64) - targets) * face[:, None]
    huber = np.where(np.abs(diff) < 1, 0.5 * diff * diff, np.abs(diff) - 0.5)
    losses.parts = (loss / len(labels), reg_weight * huber.sum() / len(labels))
    loss += reg_weight * huber.sum()
    dout[:, 1:] = reg_weight * np.clip(diff, -1, 1)
    n = out.shape[0]
    return loss / n, (dout / n).astype(np.float32)
