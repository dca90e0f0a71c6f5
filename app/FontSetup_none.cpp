/*
 * Both ends are empty: no thread starts, so none is joined.
 */
#include "app/FontSetup.h"

namespace vt {

FontSetup::FontSetup() = default;
FontSetup::~FontSetup() = default;

}  // namespace vt
