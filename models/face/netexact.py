"""The face network as the network library computes it, bit for bit.

The float passes add their products one by one in float32 in the library's
order (patch order; the fully connected layer's rows summed in double), the
8-bit passes work on exact integer sums with the library's requantisation,
and the quantisation chooses its exponents as the library's automatic
exponent does. tanh comes from the platform's C library (math.tanh), as the
library's does.
"""

import math

import numpy as np

import facedata as fd

F32 = np.float32
TANH = np.vectorize(math.tanh, otypes=[np.float64])


def auto_exp(values):
    """The exponent that brings the largest magnitude of a float32 image
    into (63.5, 127] (0 for an all-zero image)."""
    v = np.asarray(values, np.float32)
    m = F32(max(-float(v.min()), float(v.max())))
    if m == 0:
        return 0
    e = 0
    while m < F32(127.0):
        m = F32(m + m)
        e -= 1
    while m > F32(127.0):
        m = F32(m * F32(0.5))
        e += 1
    return e


def quantize(values, e):
    """v 2^-e in float32, saturated, rounded half to even."""
    y = np.asarray(values, np.float32) * F32(2.0 ** -e)
    return np.clip(np.rint(y), -128, 127).astype(np.int8)


def requantize(acc, s):
    """An int32 sum to the output exponent: + 2^(s-1), floor shift by s,
    saturated."""
    acc = np.asarray(acc, np.int64)
    assert 0 <= s <= 31, s
    y = acc + (1 << (s - 1)) if s >= 1 else acc
    return np.clip(y >> s, -128, 127).astype(np.int8)


def tanh_int8(x):
    """128 tanh( x ) in double, saturated, rounded half to even."""
    t = 128.0 * TANH(x)
    return np.clip(np.rint(t), -128, 127).astype(np.int8)


# ---------------------------------------------------------------- the layers in bundle layout
#
# A map is (N, H, W * B) in bundle layout, as the library stores it; the
# network's weights are kept as the library's weight images.

def conv_patches(maps, bundle, kernel, step, positions):
    """(N, H, W B) -> (N, P, P, kernel * bundle * kernel): the patch of each
    output position in row order (the library's patch layout)."""
    rows = []
    for y in range(positions):
        cols = []
        for x in range(positions):
            p = maps[:, y * step:y * step + kernel, x * step * bundle:(x * step + kernel) * bundle]
            cols.append(p.reshape(p.shape[0], -1))
        rows.append(np.stack(cols, 1))
    return np.stack(rows, 1)


def float_chain(a, b):
    """sum_i a[..., i] b[i] in float32, one product at a time from 0."""
    s = np.zeros(a.shape[:-1], np.float32)
    for i in range(a.shape[-1]):
        s = (s + a[..., i] * b[i]).astype(np.float32)
    return s


class Layers:
    """The float weights as weight images, and the exponents of the 8-bit
    twins."""

    def __init__(self, convs, w0, b0, w1, b1, wf, exps):
        self.convs = list(convs)
        self.p0, self.p1 = fd.sizes(self.convs)
        # conv 1: kernel k (4 x 4 values), tap (y, x) at weight row y, column x;
        # conv 2: kernel k ((3 x 8) x 3 values), input tap (y, x, channel c) at
        # row y, column x * 8 + c; the fully connected layer: weight image i of
        # the input's size; the biases as the layers' bias images.
        self.w0, self.b0, self.w1, self.b1, self.wf = w0, b0, w1, b1, wf
        self.r_exp0, self.r_exp1, self.r_expf = exps
        self.ground = F32(fd.GROUND)

    @classmethod
    def of_net(cls, net, exps):
        (k0, s0, n0), (k1, s1, n1) = net.convs
        p0, p1 = fd.sizes(net.convs)
        return cls(net.convs,
                   [net.w[0][:, k].reshape(k0, k0).astype(np.float32) for k in range(n0)],
                   np.tile(net.b[0].astype(np.float32), (p0, p0)),
                   [net.w[1][:, k].reshape(k1, k1 * n0).astype(np.float32) for k in range(n1)],
                   np.tile(net.b[1].astype(np.float32), (p1, p1)),
                   [net.wf[:, i].reshape(p1, p1 * n1).astype(np.float32) for i in range(fd.OUTPUTS)],
                   exps)

    @classmethod
    def of_parts(cls, convs, images, exps):
        """From the float images of a network in the order its text holds
        them (conv kernels, bias, conv kernels, bias, weight images)."""
        n0, n1 = convs[0][2], convs[1][2]
        w0 = images[:n0]
        b0 = images[n0]
        w1 = images[n0 + 1:n0 + 1 + n1]
        b1 = images[n0 + 1 + n1]
        wf = images[n0 + 2 + n1:n0 + 2 + n1 + fd.OUTPUTS]
        return cls(convs, w0, b0, w1, b1, wf, exps)

    def image_count(self):
        return len(self.w0) + len(self.w1) + len(self.wf) + 2

    def quantized(self):
        q = {}
        q['w0'] = [(quantize(w, auto_exp(w)), auto_exp(w)) for w in self.w0]
        q['b0'] = (quantize(self.b0, auto_exp(self.b0)), auto_exp(self.b0))
        q['w1'] = [(quantize(w, auto_exp(w)), auto_exp(w)) for w in self.w1]
        q['b1'] = (quantize(self.b1, auto_exp(self.b1)), auto_exp(self.b1))
        q['wf'] = [(quantize(w, auto_exp(w)), auto_exp(w)) for w in self.wf]
        return q

    # ------------------------------------------------------------ float

    def float_forward(self, patches):
        (k0, s0, n0), (k1, s1, n1) = self.convs
        x = ((patches.astype(np.float32) - F32(128.0)) * F32(0.0078)).astype(np.float32)
        cols = conv_patches(x, 1, k0, s0, self.p0)
        z = np.stack([float_chain(cols, w.ravel()) for w in self.w0], -1)
        # the norm: squares in float in order, then the ground; 1 / sqrt in double
        sq = np.zeros(z.shape[:-1], np.float32)
        for k in range(n0):
            sq = (sq + z[..., k] * z[..., k]).astype(np.float32)
        sq = (sq + self.ground).astype(np.float32)
        f = (1.0 / np.sqrt(sq.astype(np.float64))).astype(np.float32)
        z = (z * f[..., None]).astype(np.float32)
        h = TANH((z.reshape(z.shape[0], self.p0, -1) + self.b0).astype(np.float32).astype(np.float64)).astype(np.float32)
        cols = conv_patches(h, n0, k1, s1, self.p1)
        z = np.stack([float_chain(cols, w.ravel()) for w in self.w1], -1)
        h = TANH((z.reshape(z.shape[0], self.p1, -1) + self.b1).astype(np.float32).astype(np.float64)).astype(np.float32)
        out = []
        for w in self.wf:
            total = np.zeros(h.shape[0], np.float64)
            for r in range(w.shape[0]):
                total += float_chain(h[:, r], w[r]).astype(np.float64)
            out.append(total.astype(np.float32))
        return np.stack(out, -1)

    # ------------------------------------------------------------ 8-bit

    def int8_forward(self, patches, q=None):
        """The outputs as int8 elements; their exponent is r_expf."""
        q = q or self.quantized()
        (k0, s0, n0), (k1, s1, n1) = self.convs
        x = patches.astype(np.int64) - 128
        ex = -7
        cols = conv_patches(x, 1, k0, s0, self.p0)
        z = np.stack([requantize((cols * w.astype(np.int64).ravel()).sum(-1), self.r_exp0 - ex - e) for w, e in q['w0']],
                     -1).astype(np.int64)
        # the 8-bit norm
        e = self.r_exp0
        g = F32(2.0 ** (2 * e))
        hfac = F32(2.0 ** (23 + e))
        s = (z * z).sum(-1)
        t = (self.ground + g * s.astype(np.float32)).astype(np.float32)
        scale = np.rint(np.float64(hfac) / np.sqrt(t.astype(np.float64))).astype(np.int64)
        zn = np.clip((z * scale[..., None] + 32768) >> 16, -128, 127)
        bq, eb = q['b0']
        xb = bq.astype(np.float64) * 2.0 ** eb + zn.reshape(zn.shape[0], self.p0, -1).astype(np.float64) * 2.0 ** -7
        h = tanh_int8(xb).astype(np.int64)
        cols = conv_patches(h, n0, k1, s1, self.p1)
        z = np.stack([requantize((cols * w.astype(np.int64).ravel()).sum(-1), self.r_exp1 + 7 - e) for w, e in q['w1']],
                     -1)
        bq, eb = q['b1']
        xb = bq.astype(np.float64) * 2.0 ** eb + z.reshape(z.shape[0], self.p1, -1).astype(np.float64) * 2.0 ** self.r_exp1
        h = tanh_int8(xb).astype(np.int64).reshape(h.shape[0], -1)
        out = [requantize((h * w.astype(np.int64).ravel()).sum(-1), self.r_expf + 7 - e) for w, e in q['wf']]
        return np.stack(out, -1)
