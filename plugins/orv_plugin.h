/* orv_plugin.h: the contract between Orvane and its plug-in libraries.
 *
 * A plug-in is a shared library with the platform's suffix (.so, .dll, .dylib) placed in the
 * folder "Plugins/" beside the program. The program loads at most 50 of them at start-up, binds
 * the exports below BY NAME (the ordinals are kept here as documentation and as the numbers the
 * host's table is ordered by), calls PutInfo, then GetInfo (a version handshake: the plug-in must
 * write ORV_PLUGIN_ACCEPT into the version word), then Configure with the plug-in's own folder.
 * After every library is loaded it asks each one what it offers (picture types, claimed file
 * extensions, a menu icon) and hands it the 22-entry host service table. OnCloseDll is called just
 * before the library is unloaded.
 *
 * Plain C, C calling convention, no exceptions across the boundary. Rules of memory:
 *   - strings cross as short strings: a length byte (0..255) followed by that many bytes, in a
 *     caller-owned buffer of ORV_SHORT_STRING_SIZE bytes; no terminator is required. Texts and
 *     paths are UTF-8 (the platform's 8-bit encoding), so a path longer than 255 bytes cannot be
 *     passed; a writer that must cut a text cuts it before a whole character;
 *   - pictures cross as OrvBitmap pointers. The host creates and owns every bitmap; a plug-in that
 *     must change its size or depth calls the bitmap's resize function and never frees anything;
 *   - the icon GetIco returns belongs to the plug-in and stays valid until OnCloseDll.
 *
 * Limits: one thread (the host's user-interface thread) makes every call; Run and Openmod return
 * only when the plug-in's window is closed.
 */
#ifndef ORV_PLUGIN_H
#define ORV_PLUGIN_H

#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define ORV_PLUGIN_EXPORT __declspec(dllexport)
#else
#define ORV_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

/* The host's version, passed in GetInfo's version word (date-coded). */
#define ORV_HOST_VERSION 20040330u
/* What an accepting plug-in writes back into the version word. */
#define ORV_PLUGIN_ACCEPT 0x4F525631u /* "ORV1" */
/* At most this many libraries are loaded. */
#define ORV_MAX_PLUGINS 50
/* Size of every short-string buffer. */
#define ORV_SHORT_STRING_SIZE 256
/* Number of entries of the host service table. */
#define ORV_SERVICE_COUNT 22

/* Capability bits returned by GetInfo. */
#define ORV_CAP_PICTURE_FORMATS 1u /* reads/writes pictures: ReadExt, OpenFilter, SaveFormat, LoadPic, SavePic */
#define ORV_CAP_OPENS_FILES 2u     /* opens the extensions listed by InRunExt, through Run */
#define ORV_CAP_MENU_COMMAND 4u    /* adds a plug-in menu command, carried out by Openmod */

/* Ordinals (documentation; exports are bound by the names below). */
enum {
  ORV_ORD_GETINFO = 1,
  ORV_ORD_CONFIGURE = 2,
  ORV_ORD_GETICO = 3,
  ORV_ORD_READEXT = 4,
  ORV_ORD_OPENFILTER = 6,
  ORV_ORD_SAVEFORMAT = 7,
  ORV_ORD_LOADPIC = 10,
  ORV_ORD_SAVEPIC = 11,
  ORV_ORD_RECIVEPROCMAP = 18,
  ORV_ORD_OPENMOD = 19,
  ORV_ORD_INRUNEXT = 20,
  ORV_ORD_RUN = 21,
  ORV_ORD_ONCLOSEDLL = 22,
  ORV_ORD_PUTINFO = 23
};

/* Export names. */
#define ORV_EXPORT_GETINFO "GetInfo"
#define ORV_EXPORT_CONFIGURE "Configure"
#define ORV_EXPORT_GETICO "GetIco"
#define ORV_EXPORT_READEXT "ReadExt"
#define ORV_EXPORT_OPENFILTER "OpenFilter"
#define ORV_EXPORT_SAVEFORMAT "SaveFormat"
#define ORV_EXPORT_LOADPIC "LoadPic"
#define ORV_EXPORT_SAVEPIC "SavePic"
#define ORV_EXPORT_RECIVEPROCMAP "ReciveProcMap"
#define ORV_EXPORT_OPENMOD "Openmod"
#define ORV_EXPORT_INRUNEXT "InRunExt"
#define ORV_EXPORT_RUN "Run"
#define ORV_EXPORT_ONCLOSEDLL "OnCloseDll"
#define ORV_EXPORT_PUTINFO "PutInfo"

/* ----- short strings */

typedef unsigned char OrvShortString[ORV_SHORT_STRING_SIZE];

/* Writes `size` bytes of `text` (cut to 255) into `buffer`; returns the length written. */
static inline unsigned OrvPutShortString(unsigned char* buffer, const char* text, size_t size) {
  const unsigned length = size > 255 ? 255u : (unsigned)size;
  buffer[0] = (unsigned char)length;
  if (length > 0) memcpy(buffer + 1, text, length);
  return length;
}
/* The same for a NUL-terminated text. */
static inline unsigned OrvPutShortCString(unsigned char* buffer, const char* text) {
  return OrvPutShortString(buffer, text, strlen(text));
}
/* Copies the short string into `out` (at least 256 bytes) as a NUL-terminated text; returns the
 * length. */
static inline unsigned OrvGetShortString(const unsigned char* buffer, char* out) {
  const unsigned length = buffer[0];
  memcpy(out, buffer + 1, length);
  out[length] = '\0';
  return length;
}

/* ----- pictures */

typedef struct OrvBitmap OrvBitmap;
/* Host-supplied: gives the bitmap a new size and depth (1, 4, 8, 24 or 32 bits per pixel), with
 * zero-filled pixels and, below 24 bits, a zeroed palette of 2^bits entries. Returns 1 on success,
 * 0 when the memory is not to be had (the bitmap is then unchanged). */
typedef int32_t (*OrvResizeFn)(OrvBitmap* bitmap, int32_t width, int32_t height, int32_t bits_per_pixel);

struct OrvBitmap {
  int32_t width;
  int32_t height;
  int32_t bits_per_pixel; /* 1, 4, 8, 24 or 32 */
  int32_t stride;         /* bytes from one row to the next; rows top first */
  uint8_t* pixels;        /* 24 bits: blue, green, red; 32 bits: blue, green, red, unused */
  uint32_t* palette;      /* 0x00RRGGBB entries below 24 bits, else NULL */
  int32_t palette_count;
  OrvResizeFn resize;
  void* host; /* the host's own record; plug-ins leave it alone */
};

/* ----- exports of a plug-in */

typedef void (*OrvPutInfoFn)(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f,
                             uint32_t* scratch);
typedef void (*OrvGetInfoFn)(unsigned char* name, uint32_t* version, uint32_t* capabilities);
typedef void (*OrvConfigureFn)(const unsigned char* text);
typedef const OrvBitmap* (*OrvGetIcoFn)(uint32_t unused);
typedef void (*OrvReadExtFn)(unsigned char* extensions);
typedef void (*OrvOpenFilterFn)(unsigned char* filter, int32_t index, uint16_t* count);
typedef void (*OrvSaveFormatFn)(unsigned char* filter, int32_t index, uint16_t* count, unsigned char* extension,
                                int32_t extension_size);
typedef void (*OrvLoadPicFn)(const unsigned char* path, OrvBitmap* bitmap);
typedef int32_t (*OrvSavePicFn)(const unsigned char* path, OrvBitmap* bitmap, int32_t flag);
typedef void (*OrvServiceFn)(void);
typedef void (*OrvReciveProcMapFn)(const OrvServiceFn* table, int32_t count);
typedef void (*OrvOpenmodFn)(void);
typedef void (*OrvInRunExtFn)(unsigned char* list);
typedef void (*OrvRunFn)(const unsigned char* path);
typedef void (*OrvOnCloseDllFn)(void);

/* ----- the host service table
 *
 * Entry n is cast to the matching type below before it is called. Every service except 0 first
 * resets the last status to 0; status 1 means the window the service needs is busy or not there,
 * status 2 that the requested item does not exist. */
enum {
  ORV_SVC_LAST_STATUS = 0,
  ORV_SVC_LOAD_PICTURE = 1,
  ORV_SVC_SAVE_BY_EXTENSION = 2,
  ORV_SVC_CHOOSE_FILES = 3,
  ORV_SVC_SAVE_AS = 4,
  ORV_SVC_CHOOSE_SAVE_TYPE = 5,
  ORV_SVC_SAVE_AS_TYPE = 6,
  ORV_SVC_BROWSE_PICTURES = 7,
  ORV_SVC_SHOW_PICTURE = 8,
  ORV_SVC_COMPARE_PICTURES = 9,
  ORV_SVC_SHOW_COLLECTION = 10,
  ORV_SVC_ADD_TO_COLLECTION = 11,
  ORV_SVC_REPLACE_COLLECTION_PICTURE = 12,
  ORV_SVC_PICK_FROM_COLLECTION = 13,
  ORV_SVC_OPEN_RESULT_PREVIEW = 14,
  ORV_SVC_CLOSE_RESULT_PREVIEW = 15,
  ORV_SVC_UPDATE_RESULT_PREVIEW = 16,
  ORV_SVC_COUNT_MARKED = 17,
  ORV_SVC_GET_MARKED = 18,
  ORV_SVC_CHOOSE_COLOUR = 19,
  ORV_SVC_CONVERT_PIXEL_FORMAT = 20,
  ORV_SVC_RESERVED = 21
};

/* Pixel format codes of service 20. */
enum { ORV_PF_1BIT = 1, ORV_PF_4BIT = 2, ORV_PF_8BIT = 3, ORV_PF_24BIT = 6, ORV_PF_32BIT = 7 };

/* Callback of service 7: fills `name` (a short string of up to `name_size` − 1 characters) for
 * picture `index` and returns its bitmap (owned by the plug-in while the viewer shows it). */
typedef OrvBitmap* (*OrvBrowseCallback)(int32_t index, unsigned char* name, int32_t name_size);

typedef int32_t (*OrvSvcLastStatus)(void);
typedef int32_t (*OrvSvcLoadPicture)(const unsigned char* path, OrvBitmap* bitmap);
typedef int32_t (*OrvSvcSaveByExtension)(const unsigned char* path, OrvBitmap* bitmap, int32_t flag);
/* Writes NUL-terminated full paths followed by one more NUL, within the first 4000 bytes. */
typedef int32_t (*OrvSvcChooseFiles)(int32_t multiple, char* buffer);
typedef int32_t (*OrvSvcSaveAs)(const unsigned char* suggested_name, OrvBitmap* bitmap);
typedef int32_t (*OrvSvcChooseSaveType)(int32_t by_extension, unsigned char* extension, int32_t size);
typedef int32_t (*OrvSvcSaveAsType)(const unsigned char* path, OrvBitmap* bitmap, int32_t type, int32_t flag);
typedef int32_t (*OrvSvcBrowsePictures)(int32_t current, int32_t first, int32_t last, OrvBrowseCallback callback);
typedef int32_t (*OrvSvcShowPicture)(const unsigned char* title, OrvBitmap* bitmap);
typedef int32_t (*OrvSvcComparePictures)(OrvBitmap* a, OrvBitmap* b, const unsigned char* text1,
                                         const unsigned char* text2, const unsigned char* text3,
                                         const unsigned char* text4);
typedef int32_t (*OrvSvcShowCollection)(void);
typedef int32_t (*OrvSvcAddToCollection)(const unsigned char* name, OrvBitmap* bitmap);
typedef int32_t (*OrvSvcReplaceCollectionPicture)(OrvBitmap* bitmap);
typedef int32_t (*OrvSvcPickFromCollection)(OrvBitmap* bitmap, unsigned char* name, int32_t size);
typedef int32_t (*OrvSvcOpenResultPreview)(OrvBitmap* source, OrvBitmap* result, const unsigned char* title,
                                           void** window);
typedef int32_t (*OrvSvcCloseResultPreview)(void);
typedef int32_t (*OrvSvcUpdateResultPreview)(OrvBitmap* bitmap, int32_t result);
typedef int32_t (*OrvSvcCountMarked)(int32_t* count);
typedef int32_t (*OrvSvcGetMarked)(int32_t n, OrvBitmap* bitmap, unsigned char* name, int32_t size);
/* colour: 0x00BBGGRR; returns non-zero when the user accepted (the colour is then written). */
typedef int32_t (*OrvSvcChooseColour)(uint32_t* colour, int32_t start_from_given);
typedef int32_t (*OrvSvcConvertPixelFormat)(OrvBitmap* source, OrvBitmap* target, int32_t pixel_format);

#ifdef __cplusplus
}
#endif

#endif /* ORV_PLUGIN_H */
