#include "words/ResultMessages.h"

namespace selkin {

namespace {
constexpr const char* kCommunicationError = "The communication error occurred.";
}  // namespace

// Codes 0x11 to 0x80 are error codes the radio's boot program sends; 0x90 and
// up are the engine's own (engine/ResultCodes.h).
const ResultMessage g_resultMessages[kResultMessageRows] = {
    {0x11, kCommunicationError},
    {0x12, kCommunicationError},
    {0x21, kCommunicationError},
    {0x22, kCommunicationError},
    {0x23, kCommunicationError},
    {0x24, kCommunicationError},
    {0x25, kCommunicationError},
    {0x26, kCommunicationError},
    {0x27, kCommunicationError},
    {0x28, kCommunicationError},
    {0x29, kCommunicationError},
    {0x2A, kCommunicationError},
    {0x2B, kCommunicationError},
    {0x51, kCommunicationError},
    {0x52, kCommunicationError},
    {0x53, kCommunicationError},
    {0x80, kCommunicationError},
    {0x90, "Failed to open serial port."},
    {0x91, "Could not detect the Selkin."},
    {0x92, "Failed!  The firmware has not been updated."},
    {0x93, kCommunicationError},
    {0x94, "Verify error."},
    {0x99, kCommunicationError},
    {-1, "The unexpected error occurred."},
};

const char* ResultMessageFor(std::int32_t code) {
  const ResultMessage* row = g_resultMessages;
  while (row->code != code && row->code != -1) ++row;
  return row->text;
}

}  // namespace selkin
