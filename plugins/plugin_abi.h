/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The calls every image-format plug-in exports with C linkage. Blocks are
 * heap blocks owned by the caller once returned and freed with the plug-in's
 * own FreeBlock, so allocator and deallocator always match. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Header facts of a picture file, as GetFileInformation returns them. The
 * byte offsets are fixed; readers address the block by offset, never by a
 * compiler's struct layout. Values describe the bitmap ReadGraphicFile
 * returns for the same file. */
enum {
  kInfoOffsetWidth = 4,        /* i32: pixels */
  kInfoOffsetHeight = 8,       /* i32: pixels */
  kInfoOffsetBitCount = 14,    /* u16: bits per pixel of the returned bitmap */
  kInfoOffsetColourModel = 24, /* u32: 5 = CMYK, anything else RGB, grey or palette */
  kInfoBlockSize = 40,
  kColourModelCmyk = 5
};

/* The packed bitmap of ReadGraphicFile and WriteTIFFFile: a 40-byte header
 * (u32 size 40, i32 width, i32 height > 0, u16 planes 1, u16 bit count,
 * u32 compression 0, u32 image size, i32 x/y pixels per metre 0, u32 colours
 * used, u32 colours important), then `colours used` palette entries of
 * (blue, green, red, 0), then the rows, each ((width * bitcount + 31) / 32) * 4
 * bytes. ReadGraphicFile returns the bottom row of the picture first;
 * WriteTIFFFile writes the block's first row as the file's first (top) row,
 * since the program's own pictures are kept top-down. 24-bit pixels are
 * blue, green, red; 32-bit RGB pixels carry alpha as the fourth byte; 32-bit
 * CMYK pixels are yellow, magenta, cyan, black. */
enum {
  kDibHeaderSize = 40,
  kDibOffsetWidth = 4,
  kDibOffsetHeight = 8,
  kDibOffsetPlanes = 12,
  kDibOffsetBitCount = 14,
  kDibOffsetImageSize = 20,
  kDibOffsetColoursUsed = 32,
  kDibOffsetColoursImportant = 36
};

typedef void* (*GetFileInformationFn)(const char* path);
typedef void* (*ReadGraphicFileFn)(const char* path);
typedef void (*FreeBlockFn)(void* block);
/* Returns 0 on failure, non-zero when the whole file was written. */
typedef uint16_t (*WriteTIFFFileFn)(const char* path, const void* packedBitmap,
                                    double xResolution, double yResolution,
                                    uint32_t compressionOff, const char* software,
                                    const char* artist);
/* Optional, beside WriteTIFFFile: why the last WriteTIFFFile failed ("cannot
 * write out.tif: No space left on device"); "" after a success. The text
 * stays valid until the next WriteTIFFFile; callers save from one thread. */
typedef const char* (*WriteTIFFFileErrorFn)(void);

#ifdef __cplusplus
}
#endif
