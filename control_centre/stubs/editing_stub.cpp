// Stand-in for editing.cpp while it is not there: the editing handlers are wired and do nothing
// yet. CMake leaves this file out as soon as control_centre/editing.cpp exists.
#include "control_centre/centre.h"

namespace centre {

void TForm1::upDateDAY_SorvanePClick() {}
void TForm1::btnZeroPointSaveClick() {}
void TForm1::btnZP_shift_SaveClick() {}
void TForm1::btnCopyDataClick() {}
void TForm1::dayCut_RateExit() {}
void TForm1::txtShiftExit() {}
void TForm1::DelOnDAYSorvaneClick() {}
void TForm1::DeLClick() {}
void TForm1::Button7Click() {}
void TForm1::Button9Click() {}
void TForm1::Button1Click() {}
void TForm1::Button3Click() {}

}  // namespace centre
