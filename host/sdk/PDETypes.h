// Page-content (PDFEdit) types of the host's plug-in interface: the element
// tree of a page's content, and the word finder's words.
#pragma once
#include "ASTypes.h"
#include "CosTypes.h"

// Every page-content object is one kind of handle; the kind is asked with
// PDEObjectGetType. Handles are counted: PDEAcquire adds a reference,
// PDERelease gives one up.
typedef struct _t_PDEObjectRec* PDEObject;
typedef PDEObject PDEElement;
typedef PDEObject PDEContent;
typedef PDEObject PDEText;
typedef PDEObject PDEPath;
typedef PDEObject PDEImage;
typedef PDEObject PDEForm;
typedef PDEObject PDEPS;
typedef PDEObject PDEClip;
typedef PDEObject PDEFont;
typedef PDEObject PDEColorSpace;
typedef PDEObject PDEExtGState;
typedef PDEObject PDEContainer;
typedef PDEObject PDEShading;
typedef PDEObject PDEGroup;

// Object types (PDEObjectGetType).
typedef enum {
  kPDEContent = 0,
  kPDEText = 1,
  kPDEPath = 2,
  kPDEImage = 3,
  kPDEForm = 4,
  kPDEPS = 5,
  kPDEXObject = 6,
  kPDEClip = 7,
  kPDEFont = 8,
  kPDEColorSpace = 9,
  kPDEExtGState = 10,
  kPDEPlace = 11,
  kPDEContainer = 12,
  kPDESoftMask = 13,
  kPDEBeginContainer = 14,
  kPDEEndContainer = 15,
  kPDEShading = 16,
  kPDEGroup = 17,
  kPDENumTypes = 37
} PDEType;

// Index for PDEContentAddElem: after the last element.
#define kPDEAfterLast ((ASInt32)0x7FFFFFFE)
#define kPDEBeforeFirst ((ASInt32)-1)

// Flags of the text calls: the argument is a run index, or a character index.
#define kPDETextRun ((ASUns32)0x0001)
#define kPDETextChar ((ASUns32)0x0002)

// Path segment operators (PDEPathAddSegment, path data) and paint operations.
typedef enum {
  kPDEMoveTo = 0,
  kPDELineTo = 1,
  kPDECurveTo = 2,
  kPDECurveToV = 3,
  kPDECurveToY = 4,
  kPDERect = 5,
  kPDEClosePath = 6
} PDEPathElementType;
#define kPDEInvisible ((ASUns32)0)
#define kPDEStroke ((ASUns32)1)
#define kPDEFill ((ASUns32)2)
#define kPDEEoFill ((ASUns32)4)

// A colour in a page-content colour space.
typedef struct {
  ASFixed color[7];
  PDEObject colorObj;
  PDEObject colorObj2;
} PDEColorValueRec;

typedef struct {
  PDEColorSpace space;
  PDEColorValueRec value;
} PDEColorSpec;

typedef struct {
  ASFixed dashPhase;
  ASInt32 dashLen;
  ASFixed dashes[11];
} PDEDash;

// Graphic state of a path, image, form or text run. The record is 232
// bytes; calls take its size so that older callers keep working.
typedef struct {
  PDEColorSpec fillColorSpec;
  PDEColorSpec strokeColorSpec;
  ASFixed lineWidth;
  ASInt32 lineCap;
  ASInt32 lineJoin;
  ASFixed miterLimit;
  ASFixed flatness;
  PDEDash dash;
  PDEExtGState extGState;
  ASAtom renderIntent;
  ASUns32 wasSetFlags;
  PDEObject softMask;
  ASFixed strokeAlpha;
  ASFixed fillAlpha;
  ASUns32 reserved[4];
} PDEGraphicState;

// Text state of a run.
typedef struct {
  ASFixed charSpacing;
  ASFixed wordSpacing;
  ASFixed hScale;  // 100% = fixedHundred
  ASFixed leading;
  ASFixed textRise;
  ASFixed fontSize;
  ASInt32 renderMode;
  ASUns32 wasSetFlags;
} PDETextState;

// Which members of a text state a caller set (PDETextState.wasSetFlags);
// with none set every member is taken as given.
#define kPDECharSpacing ((ASUns32)0x0001)
#define kPDEWordSpacing ((ASUns32)0x0002)
#define kPDERenderMode ((ASUns32)0x0004)
#define kPDEFontSize ((ASUns32)0x0008)
#define kPDEHScale ((ASUns32)0x0010)
#define kPDETextRise ((ASUns32)0x0020)

// Attributes of a page or form content (PDEContentGetAttrs).
typedef struct {
  ASUns32 flags;
  ASFixed cacheDevice[8];
  ASInt32 formType;
  ASFixedRect bbox;
  ASFixedMatrix matrix;
  CosObj XUID;
} PDEContentAttrs;
// PDEContentToCosObj: the content is a page's (no form dictionary).
#define kPDEContentToPage ((ASUns32)0x0001)
#define kPDEContentToForm ((ASUns32)0x0002)

// A clip's elements one by one (PDEClipFlattenedEnum); false stops.
typedef ASBool (*PDEClipEnumProc)(PDEElement elem, void* clientData);

// Fonts installed on the system (PDFindSysFont).
typedef struct _t_PDSysFontRec* PDSysFont;
// PDEFontCreateFromSysFont: the font file goes into the document.
#define kPDEFontCreateEmbedded ((ASUns32)0x0001)
#define kPDEFontWillSubset ((ASUns32)0x0002)
// PDFindSysFont: the name must match exactly (no family fallback).
#define kPDSysFontMatchNameAndCharSet ((ASUns32)0x0001)

// Font attributes (PDEFontGetAttrs). The record is 84 bytes.
typedef struct {
  ASAtom name;  // the base font name, with any subset prefix
  ASAtom type;  // Type1, TrueType, Type0, Type3...
  ASAtom charSet;
  ASAtom encoding;  // the base encoding's name, or ASAtomNull
  ASUns32 flags;    // font descriptor flags
  ASFixed fontBBox[4];
  ASInt16 missingWidth;
  ASInt16 stemV;
  ASInt16 stemH;
  ASInt16 capHeight;
  ASInt16 xHeight;
  ASInt16 ascent;
  ASInt16 descent;
  ASInt16 leading;
  ASInt16 maxWidth;
  ASInt16 avgWidth;
  ASInt16 italicAngle;
  ASInt16 cantEmbed;
  ASAtom cidFontType;
  ASInt16 wMode;
  ASInt16 protection;
  ASUns32 reserved[4];
} PDEFontAttrs;

// Words of the word finder.
typedef struct _t_PDWordFinderRec* PDWordFinder;
typedef struct _t_PDWordRec* PDWord;
typedef struct _t_PDStyleRec* PDStyle;
typedef struct _t_PDFontRec* PDFont;
typedef ASBool (*PDWordProc)(PDWordFinder wObj, PDWord wInfo, ASInt32 pgNum, void* clientData);

// Word attributes (PDWordGetAttr).
#define WXE_HAS_NONALPHANUM 0x0001
#define WXE_HAS_LETTER 0x0002
#define WXE_HAS_DIGIT 0x0008
#define WXE_WORD_IS_UNICODE 0x0200
#define WXE_ADJACENT_TO_SPACE 0x0800  // a space follows the word on its line
#define WXE_LAST_WORD_ON_LINE 0x8000

// Reading orders of the word finder (the flags of PDDocCreateWordFinder).
#define WXE_STREAM_ORDER 0x0000
#define WXE_XY_SORT 0x0004

// The host's renderer: a cancel test called while drawing.
typedef ASBool (*CancelProc)(void* clientData);
