// VT4410: the desktop companion of the VT4410 lap and split timer.
#include "app/VT4410App.h"

wxIMPLEMENT_APP(CVT4410App);
