// Application-level types of the host's plug-in interface.
#pragma once
#include "PDTypes.h"
#include "win/Handles.h"

typedef ASInt32 NSelector;
// The notification sent once when the host has finished starting.
#define AVAppDidInitializeNSEL ((NSelector)0)
#define AVAppWillQuitNSEL ((NSelector)1)

typedef void (*AVIdleProc)(void* clientData);
typedef struct _t_AVMenubarRec* AVMenubar;
typedef struct _t_AVMenuRec* AVMenu;
typedef struct _t_AVMenuItemRec* AVMenuItem;
typedef struct _t_AVDocRec* AVDoc;
typedef ASInt32 AVMenuIndex;
#define APPEND_MENUITEM ((AVMenuIndex)-1)
#define PREPEND_MENUITEM ((AVMenuIndex)-2)
#define APPEND_MENU ((AVMenuIndex)-1)
typedef void (*AVExecuteProc)(void* data);
typedef ASBool (*AVComputeEnabledProc)(void* data);
typedef ASBool (*AVComputeMarkedProc)(void* data);
typedef void (*AVAppDidInitializeProc)(void* clientData);

// The mouse cursor the host shows. Standard cursors are known by number;
// the handle of one number stays the same for the life of the host.
typedef struct _t_AVCursorRec* AVCursor;
// The host's busy cursor among its standard cursors.
#define kAVBusyCursorNumber ((ASInt32)1112)

// Toolbars and their buttons. A button's icon is a bitmap (HBITMAP).
typedef struct _t_AVToolBarRec* AVToolBar;
typedef struct _t_AVToolButtonRec* AVToolButton;
typedef ASInt32 AVToolButtonLabelPriority;
// Where a toolbar first appears: docked in the host's frame at a position
// and rank, or floating in a window of its own.
typedef struct _t_AVToolBarPositionRec {
  ASSize_t size;
  ASBool inDoc;
  ASInt32 dockPosition;
  const char* floatingWindowName;
  ASInt32 stackRank;
  ASInt32 offset;
  ASInt32 offsetY;
  ASInt32 layout;
  ASBool hidden;
  ASBool windowHidden;
  ASInt32 windowFrame[4];
} AVToolBarPositionRec, *AVToolBarPosition;

// The host's open, save and choose-folder dialogs.
typedef ASUns16 AVArraySize;
typedef ASInt16 AVFilterIndex;
typedef ASUns32 AVOpenSaveDialogFlags;
#define kAVOpenSaveAllowAllFlag 0x00000001
#define kAVOpenSaveAllowMultiple 0x00000002
#define kAVOpenSaveAllowForeignFileSystems 0x00000004
typedef struct _t_AVFileDescRec {
  char extension[32];
  ASUns32 macFileType;
  ASUns32 macFileCreator;
} AVFileDescRec, *AVFileDesc;
typedef struct _t_AVFileFilterRec {
  ASText filterDescription;
  AVFileDescRec* fileDescs;
  AVArraySize numFileDescs;
} AVFileFilterRec, *AVFileFilter;
typedef struct _t_AVOpenSaveDialogParamsRec {
  ASSize_t size;
  AVOpenSaveDialogFlags flags;
  HWND parentWindow;
  ASText windowTitle;
  ASText actionButtonTitle;
  ASText cancelButtonTitle;
  ASFileSys initialFileSys;
  ASPathName initialPathName;
  const char* initialFileName;
  AVFileFilterRec** fileFilters;
  AVArraySize numFileFilters;
  void* settingsComputeEnabledProc;
  void* settingsExecuteProc;
  void* settingsProcData;
} AVOpenSaveDialogParamsRec, *AVOpenSaveDialogParams;

// The page view of a document: which page shows, the selection and where
// the view is scrolled, in device units (pixels at 100% zoom, y down from
// the top of the page).
typedef struct _t_AVPageViewRec* AVPageView;
typedef ASInt32 AVDevCoord;
typedef ASInt32 AVDevSize;
typedef struct _t_AVDevRect {
  AVDevCoord left, top, right, bottom;
} AVDevRect;

// Application preferences (AVAppGetPreference). avpPageUnits answers the
// user's page units: 0 points, 1 inches, 2 millimetres.
typedef ASInt32 AVPrefsType;
#define avpPageUnits ((AVPrefsType)39)
