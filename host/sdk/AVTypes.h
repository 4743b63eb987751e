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
