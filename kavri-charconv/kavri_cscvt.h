/*
 * kavri-charconv: conversion between UTF-16 (16-bit code units in the
 * machine's byte order, called "unicode" below) and UTF-8.
 *
 * Life of a caller:
 *   1. kavri_cscvt_create   makes a converter context (strict or replacing);
 *   2. kavri_cscvt_unicode_to_utf8 / kavri_cscvt_utf8_to_unicode convert;
 *   3. kavri_cscvt_dest_recycle releases each successful output;
 *   4. kavri_cscvt_destroy  releases the context.
 *
 * Every function returns a 32-bit signed integer: 0 for success, -1 for a
 * rejected argument or a failed conversion.  A failed call stores nothing in
 * its outputs (an output pointer that held NULL still does, the output length
 * is not touched) and leaves nothing to release.
 *
 * Inputs of any length are converted, also beyond 2^31 units: long inputs are
 * converted piece by piece, never splitting a character.  A length whose
 * worst-case output size (three bytes a unit to UTF-8, one unit a byte to
 * UTF-16, plus the terminator) overflows size_t is rejected, and a failed
 * allocation fails the call.
 *
 * Threads: a context is immutable after creation, so any number of threads
 * may convert with one context at once.  A NULL context is valid everywhere a
 * context is taken and means "strict".
 */
#ifndef KAVRI_CSCVT_H
#define KAVRI_CSCVT_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(KAVRI_CSCVT_BUILDING)
#    define KAVRI_CSCVT_API __declspec(dllexport)
#  else
#    define KAVRI_CSCVT_API __declspec(dllimport)
#  endif
#else
#  define KAVRI_CSCVT_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- context ------------------------------------------------------------ */

/* Flag for kavri_cscvt_create: substitute U+FFFD for every ill-formed piece
 * of input instead of failing.  Without it conversion is strict: a lone
 * surrogate, or an overlong, truncated, out-of-range or surrogate-encoding
 * UTF-8 sequence makes the call fail.
 * A piece is what the Unicode standard recommends replacing as one: a lone
 * surrogate unit; in UTF-8 the longest start of a valid sequence that the
 * input holds, or else a single byte (so "\xE4\xB8" gives one U+FFFD and
 * "\xC0\x80" two). */
#define KAVRI_CSCVT_REPLACE 1u

/* Creates a converter context.
 *   flags: 0 (strict) or KAVRI_CSCVT_REPLACE; any other bit is rejected.
 *   pctx:  address of the caller's context variable, which must hold NULL.
 * Returns 0 and stores the new context, or -1 and leaves *pctx unchanged.
 * Release with kavri_cscvt_destroy. */
KAVRI_CSCVT_API int32_t kavri_cscvt_create(uint32_t flags, void **pctx);

/* Releases a context made by kavri_cscvt_create and sets *pctx to NULL.
 * Does nothing when pctx or *pctx is NULL.  Always returns 0.  No conversion
 * may be running with the context. */
KAVRI_CSCVT_API int32_t kavri_cscvt_destroy(void **pctx);

/* ---- conversions -------------------------------------------------------- */

/* Converts src_len UTF-16 code units to UTF-8.
 *   ctx:       context, or NULL for strict conversion.
 *   src:       the code units; may be NULL only when src_len is 0.  Surrogate
 *              pairs become one four-byte sequence.
 *   pdest:     address of the caller's output pointer, which must hold NULL.
 *   pdest_len: address of the caller's output length; its value is not read.
 * On success returns 0, stores a NUL-terminated UTF-8 text at *pdest and its
 * length in bytes, not counting the NUL, at *pdest_len.  A zero-length input
 * gives an empty, terminated text.  Release the output with
 * kavri_cscvt_dest_recycle(pdest). */
KAVRI_CSCVT_API int32_t kavri_cscvt_unicode_to_utf8(void *ctx, const uint16_t *src, uint64_t src_len,
                                                    char **pdest, uint64_t *pdest_len);

/* Converts src_len bytes of UTF-8 to UTF-16.
 *   ctx:       context, or NULL for strict conversion.
 *   src:       the bytes; may be NULL only when src_len is 0.  A NUL byte is
 *              converted like any other character.
 *   pdest:     address of the caller's output pointer, which must hold NULL.
 *   pdest_len: address of the caller's output length; its value is not read.
 * On success returns 0, stores the UTF-16 text, terminated by one 0 unit, at
 * *pdest and its length in 16-bit units, not counting the terminator, at
 * *pdest_len.  Release the output with kavri_cscvt_dest_recycle(pdest). */
KAVRI_CSCVT_API int32_t kavri_cscvt_utf8_to_unicode(void *ctx, const char *src, uint64_t src_len,
                                                    uint16_t **pdest, uint64_t *pdest_len);

/* Releases one conversion output.
 *   pdest: the address of the variable that holds the output (a char ** or a
 *          uint16_t **, passed as it is).  Does nothing when pdest or the
 *          variable is NULL; otherwise frees the output and sets the variable
 *          to NULL.
 * Always returns 0.  May run on any thread. */
KAVRI_CSCVT_API int32_t kavri_cscvt_dest_recycle(void *pdest);

#ifdef __cplusplus
}
#endif

#endif /* KAVRI_CSCVT_H */
