#include "words/PhaseTexts.h"

namespace selkin {

const PhaseText g_phaseTexts[kPhaseTextRows] = {
    {1, "Preparing to transfer the firmware..."},
    {2, "Transferring the firmware..."},
    {3, "Verifying the firmware..."},
    {-1, ""},
};

const char* PhaseTextFor(std::int16_t phase) {
  const PhaseText* row = g_phaseTexts;
  while (row->id != phase && row->id != -1) ++row;
  return row->text;
}

}  // namespace selkin
