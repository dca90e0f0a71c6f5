/*
 * Registers RecordDocument with wxWidgets' run-time class information, as an abstract class.
 */
#include "view/RecordDocument.h"

wxIMPLEMENT_ABSTRACT_CLASS(vt::RecordDocument, wxDocument);
