"""The numpy + Pillow script a user would write for the hue TIFF of a float32
image: read the raw rows, colour them with the same hue ramp, save the TIFF.

    hue_tiff.py INPUT.bin ROWS COLS OUTPUT.tif [REFERENCE.tif]

Prints the seconds taken by the colouring and the save (the read of the
input apart); with a reference TIFF, also whether its pixels are the same.
"""
import sys
import time

import numpy as np
from PIL import Image


def wrap(h):
    # One turn at most back into 0 ... 360.
    return np.where(h > 360, h - np.float32(360), np.where(h < 0, h + np.float32(360), h))


def ramp(h):
    h64 = h.astype(np.float64)
    with np.errstate(invalid="ignore"):
        r = np.where(h < 60, h64 / 60.0,
                     np.where(h < 180, 1.0, np.where(h < 240, (240.0 - h64) / 60.0, 0.0)))
    return r.astype(np.float32)


def channel(c):
    c = np.nan_to_num(np.clip(c, np.float32(0), np.float32(1)), nan=0.0)
    return np.floor((np.float32(255) * c).astype(np.float64)).astype(np.uint8)


def main():
    src, rows, cols, dst = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    v = np.fromfile(src, dtype=np.float32, count=rows * cols).reshape(rows, cols)
    t0 = time.perf_counter()
    with np.errstate(over="ignore", invalid="ignore"):
        rgb = np.stack([channel(ramp(wrap(v + np.float32(120)))),
                        channel(ramp(wrap(v))),
                        channel(ramp(wrap(v - np.float32(120))))], axis=-1)
    Image.fromarray(rgb, "RGB").save(dst)
    print("seconds %.3f" % (time.perf_counter() - t0))
    if len(sys.argv) > 5:
        ref = np.asarray(Image.open(sys.argv[5]).convert("RGB"))
        print("same pixels" if np.array_equal(ref, rgb) else "different pixels")


if __name__ == "__main__":
    main()
