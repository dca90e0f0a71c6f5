// The view is being split apart and still includes the file dialogs by this
// name; it goes once the view includes view/FileDialogs.h.
#pragma once

#include "view/FileDialogs.h"
