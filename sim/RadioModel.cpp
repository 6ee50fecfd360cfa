#include "sim/RadioModel.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "serial/PortTables.h"

namespace selkin::sim {
namespace {

constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kCmdUnitInquiry = 0x27;
constexpr std::uint8_t kCmdDeviceSelect = 0x10;
constexpr std::uint8_t kCmdNewRate = 0x3F;
constexpr std::uint8_t kCmdEnterProgramming = 0x40;
constexpr std::uint8_t kCmdStatus = 0x4F;
constexpr std::uint8_t kCmdSelectUserArea = 0x43;
constexpr std::uint8_t kCmdProgramBlock = 0x50;
constexpr std::uint8_t kCmdRead = 0x52;
constexpr std::uint32_t kEndRecordAddress = 0xFFFFFFFF;

// A session that floods the radio with garbage must not grow the record without bound.
constexpr std::size_t kMaxKeptViolations = 1000;

std::string Hex8(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
  return text;
}

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

std::uint32_t BigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

// The 8-bit sum of a whole frame, its checksum byte included, is zero.
bool SumsToZero(const std::vector<std::uint8_t>& frame) {
  std::uint8_t sum = 0;
  for (std::uint8_t b : frame) sum = static_cast<std::uint8_t>(sum + b);
  return sum == 0;
}

std::uint8_t ChecksumOf(const std::vector<std::uint8_t>& bytes) {
  std::uint8_t sum = 0;
  for (std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
  return static_cast<std::uint8_t>(-sum);
}

void AppendChecksum(std::vector<std::uint8_t>& bytes) {
  bytes.push_back(ChecksumOf(bytes));
}

std::vector<std::uint8_t> StatusReply(std::uint8_t status) {
  std::vector<std::uint8_t> reply{0x5F, 0x02, status, 0x00};
  AppendChecksum(reply);
  return reply;
}

bool Contains(const std::vector<std::uint32_t>& rates, std::uint32_t rate) {
  return std::find(rates.begin(), rates.end(), rate) != rates.end();
}

bool IsKnownCommand(std::uint8_t code) {
  switch (code) {
    case kCmdUnitInquiry:
    case kCmdDeviceSelect:
    case kCmdNewRate:
    case kCmdEnterProgramming:
    case kCmdStatus:
    case kCmdSelectUserArea:
    case kCmdProgramBlock:
    case kCmdRead:
      return true;
    default:
      return false;
  }
}

bool IsAllowed(Stage stage, std::uint8_t code) {
  switch (stage) {
    case Stage::kUnitInquiry:
      return code == kCmdUnitInquiry;
    case Stage::kDeviceSelect:
      return code == kCmdDeviceSelect;
    case Stage::kNewRate:
      return code == kCmdNewRate;
    case Stage::kEnterProgramming:
      return code == kCmdEnterProgramming;
    case Stage::kTransition:
      return code == kCmdStatus || code == kCmdSelectUserArea;
    case Stage::kProgramming:
      return code == kCmdProgramBlock || code == kCmdStatus;
    case Stage::kVerify:
      return code == kCmdRead || code == kCmdStatus;
    default:
      return false;
  }
}

}  // namespace

std::chrono::nanoseconds ByteTime(std::uint32_t rate) {
  if (rate == 0) return std::chrono::nanoseconds(0);
  return std::chrono::nanoseconds(10'000'000'000LL / rate);
}

std::uint8_t RadioModel::OldFlashByte(std::uint32_t address) {
  // An earlier firmware: varied bytes, so a block the update leaves out and the
  // radio failed to erase can never pass for blank.
  return static_cast<std::uint8_t>((address * 131u + (address >> 8) + 7u) & 0x7Fu);
}

RadioModel::RadioModel(RadioOptions options)
    : options_(std::move(options)), flash_(kFlashSize), written_(kFlashSize, false) {
  for (std::uint32_t a = 0; a < kFlashSize; ++a) flash_[a] = OldFlashByte(a);
  BeginSession();
}

void RadioModel::BeginSession() {
  stage_ = Stage::kMatching;
  listenRate_ = 0;
  zeroRun_ = 0;
  zeroRunRate_ = 0;
  frame_.clear();
  bootSize_ = 0;
  bootReceived_ = 0;
  transitionStatusSeen_ = false;
  programStatusSeen_ = false;
  verifyStatusSeen_ = false;
  missingStatusReported_ = false;
  lastBlock_ = -1;
  lastRead_ = -1;
  nextRead_ = 0;
  occurrences_.fill(0);
  bytesInStage_ = 0;
  cablePulled_ = false;

  output_.clear();
  violations_.clear();
  violationCount_ = 0;
  transcript_.clear();
  bytesReceived_ = 0;
  bytesSent_ = 0;
  bytesAfterFailure_ = 0;
  faultFired_ = false;
  blocksWritten_ = 0;
  readsAnswered_ = 0;
}

std::vector<OutByte> RadioModel::TakeOutput() {
  std::vector<OutByte> out;
  out.swap(output_);
  return out;
}

void RadioModel::Enter(Stage stage) {
  stage_ = stage;
  bytesInStage_ = 0;
  frame_.clear();
}

void RadioModel::Violate(std::string text) {
  ++violationCount_;
  if (violations_.size() < kMaxKeptViolations) violations_.push_back({stage_, std::move(text)});
}

void RadioModel::Fail() {
  Enter(Stage::kFailed);
}

void RadioModel::Queue(const std::vector<std::uint8_t>& bytes, std::chrono::milliseconds delay) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    output_.push_back({bytes[i], listenRate_, i == 0 ? delay : std::chrono::milliseconds(0)});
    transcript_.push_back({Direction::kFromRadio, bytes[i], stage_, false});
    ++bytesSent_;
  }
}

void RadioModel::Refuse(std::uint8_t command, std::uint8_t code, std::string why) {
  Violate(std::move(why));
  Queue({static_cast<std::uint8_t>(command | 0x80), code}, std::chrono::milliseconds(0));
  Fail();
}

RadioModel::Outcome RadioModel::Answer(ReplyPoint point, std::vector<std::uint8_t> reply,
                                       std::uint8_t command) {
  const std::uint32_t occurrence = occurrences_[static_cast<int>(point)]++;
  bool error = false;
  bool altered = false;
  std::uint8_t errorCode = 0;
  std::chrono::milliseconds delay{0};
  auto hits = [&](const Fault& f) { return f.at == point && f.occurrence == occurrence; };

  // Replacements first, so that a checksum, length or truncation fault on the
  // same reply acts on what is really sent.
  for (const Fault& f : options_.faults) {
    if (!hits(f)) continue;
    if (f.kind == FaultKind::kError) {
      reply = {static_cast<std::uint8_t>(command | 0x80), f.code};
      error = true;
      errorCode = f.code;
    } else if (f.kind == FaultKind::kReplace) {
      reply = f.bytes;
      altered = true;
    }
  }
  for (const Fault& f : options_.faults) {
    if (!hits(f)) continue;
    switch (f.kind) {
      case FaultKind::kBadChecksum:
        if (!reply.empty()) reply.back() = static_cast<std::uint8_t>(reply.back() + 1);
        altered = true;
        break;
      case FaultKind::kReadLength:
        if (reply.size() >= 6) {
          reply[1] = static_cast<std::uint8_t>(f.length >> 24);
          reply[2] = static_cast<std::uint8_t>(f.length >> 16);
          reply[3] = static_cast<std::uint8_t>(f.length >> 8);
          reply[4] = static_cast<std::uint8_t>(f.length);
          reply.pop_back();
          AppendChecksum(reply);
        }
        altered = true;
        break;
      case FaultKind::kTruncate:
        if (!reply.empty()) reply.pop_back();
        altered = true;
        break;
      case FaultKind::kDelay:
        delay += f.delay;
        break;
      default:
        break;
    }
  }
  if (error || altered || delay.count() > 0) faultFired_ = true;
  Queue(reply, delay);

  // The tool is meant to go on after a bad match answer (the next burst) and
  // after a refused rate (the next lower rate); after any other fault it must stop.
  const bool toolGoesOn = point == ReplyPoint::kMatch ||
                          (point == ReplyPoint::kNewRate && error && errorCode == kErrRate);
  if ((error || altered) && !toolGoesOn) Fail();
  return error ? Outcome::kErrorSent : altered ? Outcome::kAltered : Outcome::kNormal;
}

void RadioModel::Receive(std::uint8_t byte, std::uint32_t toolRate) {
  if (cablePulled_) return;
  if (options_.cablePull && options_.cablePull->stage == stage_ &&
      options_.cablePull->afterBytes == bytesInStage_) {
    cablePulled_ = true;
    return;
  }
  ++bytesInStage_;
  ++bytesReceived_;

  if (stage_ == Stage::kFailed) {
    transcript_.push_back({Direction::kToRadio, byte, stage_, false});
    if (bytesAfterFailure_++ == 0) Violate("bytes after the session ended");
    return;
  }
  bool garbled = false;
  if (stage_ != Stage::kMatching && toolRate != listenRate_) {
    byte = Garbled(byte);
    garbled = true;
    Violate("byte sent at " + std::to_string(toolRate) + " bps while the radio listens at " +
            std::to_string(listenRate_) + " bps");
  }
  transcript_.push_back({Direction::kToRadio, byte, stage_, garbled});

  switch (stage_) {
    case Stage::kMatching:
      OnMatching(byte, toolRate);
      break;
    case Stage::kSync:
      OnSync(byte);
      break;
    case Stage::kBootSize:
      OnBootSize(byte);
      break;
    case Stage::kBootUpload:
      OnBootUpload(byte);
      break;
    case Stage::kRateConfirm:
      OnRateConfirm(byte);
      break;
    case Stage::kTransitionUpload:
    case Stage::kSelectionUpload:
      OnUploadByte(byte);
      break;
    case Stage::kUnitInquiry:
    case Stage::kDeviceSelect:
    case Stage::kNewRate:
    case Stage::kEnterProgramming:
    case Stage::kTransition:
    case Stage::kProgramming:
    case Stage::kVerify:
      OnCommandByte(byte);
      break;
    case Stage::kFailed:
      break;
  }
}

void RadioModel::OnMatching(std::uint8_t byte, std::uint32_t toolRate) {
  if (options_.silent) return;
  if (byte != 0x00) {
    zeroRun_ = 0;
    Violate("byte " + Hex8(byte) + " before the rate match");
    return;
  }
  // Zero bytes at a rate the radio cannot lock onto only look like noise to it.
  if (!Contains(options_.matchRates, toolRate)) {
    zeroRun_ = 0;
    return;
  }
  zeroRun_ = toolRate == zeroRunRate_ ? zeroRun_ + 1 : 1;
  zeroRunRate_ = toolRate;
  if (zeroRun_ < options_.zerosToMatch) return;

  listenRate_ = toolRate;
  if (Answer(ReplyPoint::kMatch, {0x00}, 0x00) == Outcome::kNormal) {
    Enter(Stage::kSync);
  } else {
    // A spoilt answer leaves the radio unlocked; a later zero can still match.
    listenRate_ = 0;
    zeroRun_ = 0;
  }
}

void RadioModel::OnSync(std::uint8_t byte) {
  if (byte == 0x55) {
    if (Answer(ReplyPoint::kSync, {0xAA}, 0x55) == Outcome::kNormal) Enter(Stage::kBootSize);
    return;
  }
  // The rest of the burst that matched keeps arriving; that is expected.
  if (byte != 0x00) Violate("byte " + Hex8(byte) + " instead of the synchronisation byte 55");
}

void RadioModel::OnBootSize(std::uint8_t byte) {
  if (Answer(ReplyPoint::kEcho, {byte}, 0) != Outcome::kNormal) return;
  frame_.push_back(byte);
  if (frame_.size() < 2) return;
  bootSize_ = (std::uint32_t{frame_[0]} << 8) | frame_[1];
  if (bootSize_ != kBootProgramSize) {
    Violate("boot program size " + std::to_string(bootSize_) + ", expected " +
            std::to_string(kBootProgramSize));
  }
  bootReceived_ = 0;
  Enter(Stage::kBootUpload);
  if (bootSize_ == 0 && Answer(ReplyPoint::kBootDone, {0xAA}, 0) == Outcome::kNormal) {
    Enter(Stage::kUnitInquiry);
  }
}

void RadioModel::OnBootUpload(std::uint8_t byte) {
  if (Answer(ReplyPoint::kEcho, {byte}, 0) != Outcome::kNormal) return;
  if (++bootReceived_ < bootSize_) return;
  if (Answer(ReplyPoint::kBootDone, {0xAA}, 0) == Outcome::kNormal) Enter(Stage::kUnitInquiry);
}

void RadioModel::OnRateConfirm(std::uint8_t byte) {
  if (byte != kAck) {
    Violate("byte " + Hex8(byte) + " instead of the rate confirmation 06 at " +
            std::to_string(listenRate_) + " bps");
    Fail();
    return;
  }
  if (Answer(ReplyPoint::kRateConfirm, {kAck}, kAck) == Outcome::kNormal) {
    Enter(Stage::kEnterProgramming);
  }
}

void RadioModel::OnUploadByte(std::uint8_t byte) {
  const bool transition = stage_ == Stage::kTransitionUpload;
  const std::uint8_t command = transition ? kCmdEnterProgramming : kCmdSelectUserArea;
  const std::uint32_t expected = transition ? kTransitionProgramSize : kSelectionProgramSize;
  const char* what = transition ? "transition program" : "selection program";

  frame_.push_back(byte);
  if (frame_.size() == 4) {
    const std::uint32_t size = BigEndian32(frame_, 0);
    if (size != expected) {
      Refuse(command, kErrProgramSize,
             std::string(what) + " announced as " + std::to_string(size) + " bytes, expected " +
                 std::to_string(expected));
    }
    return;
  }
  if (frame_.size() < 4 + std::size_t{expected} + 1) return;

  if (!SumsToZero(frame_)) {
    Refuse(command, kErrChecksum, std::string(what) + " with a wrong checksum");
    return;
  }
  if (transition) {
    if (Answer(ReplyPoint::kTransitionUpload, {kAck}, command) == Outcome::kNormal) {
      Enter(Stage::kTransition);
    }
    return;
  }
  if (Answer(ReplyPoint::kSelectionUpload, {kAck}, command) != Outcome::kErrorSent) {
    // The selection program erases the user area before it reports ready.
    std::fill(flash_.begin(), flash_.end(), std::uint8_t{0xFF});
    std::fill(written_.begin(), written_.end(), false);
    erased_ = true;
    FlipIfCovered(0, kFlashSize);
    if (stage_ != Stage::kFailed) Enter(Stage::kProgramming);
  }
}

void RadioModel::OnCommandByte(std::uint8_t byte) {
  if (frame_.empty()) {
    if (!IsKnownCommand(byte)) {
      Refuse(byte, kErrCommand, "unknown command " + Hex8(byte));
      return;
    }
    if (!IsAllowed(stage_, byte)) {
      Refuse(byte, kErrCommand,
             "command " + Hex8(byte) + " out of order in stage " + std::string(StageName(stage_)));
      return;
    }
  }
  frame_.push_back(byte);
  const std::size_t length = CommandFrameLength();
  if (length != 0 && frame_.size() == length) {
    OnCommandFrame();
    frame_.clear();
  }
}

std::size_t RadioModel::CommandFrameLength() const {
  switch (frame_[0]) {
    case kCmdDeviceSelect:
    case kCmdNewRate:
    case kCmdRead:
      return frame_.size() < 2 ? 0 : std::size_t{frame_[1]} + 3;
    case kCmdProgramBlock:
      if (frame_.size() < 5) return 0;
      return BigEndian32(frame_, 1) == kEndRecordAddress ? 6 : 6 + std::size_t{options_.unit};
    default:
      return 1;
  }
}

void RadioModel::OnCommandFrame() {
  switch (frame_[0]) {
    case kCmdUnitInquiry: {
      std::vector<std::uint8_t> reply{0x37, 0x02, static_cast<std::uint8_t>(options_.unit >> 8),
                                      static_cast<std::uint8_t>(options_.unit)};
      AppendChecksum(reply);
      if (Answer(ReplyPoint::kUnit, reply, kCmdUnitInquiry) == Outcome::kNormal) {
        Enter(Stage::kDeviceSelect);
      }
      break;
    }
    case kCmdDeviceSelect:
      OnDeviceSelect();
      break;
    case kCmdNewRate:
      OnNewRate();
      break;
    case kCmdEnterProgramming:
      if (Answer(ReplyPoint::kEnterProgramming, {kAck}, kCmdEnterProgramming) == Outcome::kNormal) {
        Enter(Stage::kTransitionUpload);
      }
      break;
    case kCmdStatus:
      if (stage_ == Stage::kTransition) {
        if (transitionStatusSeen_) Violate("a second status inquiry before the area selection");
        transitionStatusSeen_ = true;
        Answer(ReplyPoint::kTransitionStatus, StatusReply(3), kCmdStatus);
      } else if (stage_ == Stage::kProgramming) {
        OnProgramStatus();
      } else {
        OnVerifyStatus();
      }
      break;
    case kCmdSelectUserArea:
      if (!transitionStatusSeen_) Violate("user area selected without a status inquiry");
      if (Answer(ReplyPoint::kSelectUserArea, {kAck}, kCmdSelectUserArea) == Outcome::kNormal) {
        Enter(Stage::kSelectionUpload);
      }
      break;
    case kCmdProgramBlock:
      if (BigEndian32(frame_, 1) == kEndRecordAddress) {
        OnEndRecord();
      } else {
        OnBlock();
      }
      break;
    case kCmdRead:
      OnRead();
      break;
    default:
      break;
  }
}

void RadioModel::OnDeviceSelect() {
  if (frame_[1] != 4) {
    Refuse(kCmdDeviceSelect, kErrLength,
           "device selection with " + std::to_string(frame_[1]) + " data bytes, expected 4");
    return;
  }
  if (!SumsToZero(frame_)) {
    Refuse(kCmdDeviceSelect, kErrChecksum, "device selection with a wrong checksum");
    return;
  }
  const std::string code(frame_.begin() + 2, frame_.begin() + 6);
  if (code != "0114") {
    Refuse(kCmdDeviceSelect, kErrDeviceCode, "device code other than \"0114\"");
    return;
  }
  if (Answer(ReplyPoint::kDeviceSelect, {kAck}, kCmdDeviceSelect) == Outcome::kNormal) {
    Enter(Stage::kNewRate);
  }
}

void RadioModel::OnNewRate() {
  if (frame_[1] != 6) {
    Refuse(kCmdNewRate, kErrLength,
           "new rate with " + std::to_string(frame_[1]) + " data bytes, expected 6");
    return;
  }
  if (!SumsToZero(frame_)) {
    Refuse(kCmdNewRate, kErrChecksum, "new rate with a wrong checksum");
    return;
  }
  if (frame_[4] != 0x08 || frame_[5] != 0x98 || frame_[6] != 0x01 || frame_[7] != 0x01) {
    Refuse(kCmdNewRate, kErrRateSettings, "new rate with other settings than 08 98 01 01");
    return;
  }
  const std::uint32_t rate = ((std::uint32_t{frame_[2]} << 8) | frame_[3]) * 100;
  const bool takes = FindRate(rate) >= 0 && Contains(options_.acceptedRates, rate);
  std::vector<std::uint8_t> reply =
      takes ? std::vector<std::uint8_t>{kAck} : std::vector<std::uint8_t>{0xBF, kErrRate};
  // The acknowledge still goes at the old rate; the radio moves only afterwards.
  if (Answer(ReplyPoint::kNewRate, std::move(reply), kCmdNewRate) == Outcome::kNormal && takes) {
    listenRate_ = rate;
    Enter(Stage::kRateConfirm);
  }
}

void RadioModel::OnProgramStatus() {
  if (programStatusSeen_) Violate("a second status inquiry while programming");
  programStatusSeen_ = true;
  Answer(ReplyPoint::kProgramStatus, StatusReply(4), kCmdStatus);
}

void RadioModel::OnBlock() {
  const std::uint32_t address = BigEndian32(frame_, 1);
  const std::uint32_t unit = options_.unit;
  if (!SumsToZero(frame_)) {
    Refuse(kCmdProgramBlock, kErrChecksum, "block at " + Hex32(address) + " with a wrong checksum");
    return;
  }
  if (unit == 0) {
    Refuse(kCmdProgramBlock, kErrLength, "block at " + Hex32(address) + " with no data");
    return;
  }
  if (address % unit != 0) {
    Refuse(kCmdProgramBlock, kErrAddress,
           "block at " + Hex32(address) + " not on a boundary of the unit " + std::to_string(unit));
    return;
  }
  if (address >= kFlashSize || unit > kFlashSize - address) {
    Refuse(kCmdProgramBlock, kErrAddress, "block at " + Hex32(address) + " outside the flash");
    return;
  }
  if (std::any_of(written_.begin() + address, written_.begin() + address + unit,
                  [](bool w) { return w; })) {
    Refuse(kCmdProgramBlock, kErrProgramming, "block at " + Hex32(address) + " written twice");
    return;
  }

  // Breaches that a real radio would not notice: recorded, answered as usual.
  if (lastBlock_ >= 0 && address < lastBlock_) {
    Violate("block at " + Hex32(address) + " after the block at " +
            Hex32(static_cast<std::uint32_t>(lastBlock_)));
  }
  if (std::all_of(frame_.begin() + 5, frame_.end() - 1, [](std::uint8_t b) { return b == 0xFF; })) {
    Violate("blank block at " + Hex32(address) + " sent");
  }
  const std::uint64_t fifth = 4ull * unit;
  if (address > fifth && !programStatusSeen_ && !missingStatusReported_) {
    missingStatusReported_ = true;
    Violate("no status inquiry after the fifth block position");
  }
  if (programStatusSeen_ && address <= fifth) {
    Violate("status inquiry before the fifth block position");
  }

  // Taken before answering: an altered reply ends the session, which drops the frame.
  const std::vector<std::uint8_t> data(frame_.begin() + 5, frame_.end() - 1);
  if (Answer(ReplyPoint::kBlock, {kAck}, kCmdProgramBlock) != Outcome::kErrorSent) {
    WriteBlock(address, data);
  }
}

void RadioModel::WriteBlock(std::uint32_t address, const std::vector<std::uint8_t>& data) {
  std::copy(data.begin(), data.end(), flash_.begin() + address);
  std::fill(written_.begin() + address, written_.begin() + address + options_.unit, true);
  lastBlock_ = address;
  ++blocksWritten_;
  FlipIfCovered(address, options_.unit);
}

void RadioModel::FlipIfCovered(std::uint32_t from, std::uint32_t count) {
  if (!options_.flashFlip) return;
  const std::uint32_t a = options_.flashFlip->address;
  if (a >= from && a - from < count) {
    flash_[a] = static_cast<std::uint8_t>(flash_[a] ^ options_.flashFlip->mask);
  }
}

void RadioModel::OnEndRecord() {
  if (!SumsToZero(frame_)) {
    Refuse(kCmdProgramBlock, kErrChecksum, "end record with a wrong checksum");
    return;
  }
  if (!programStatusSeen_ && !missingStatusReported_) {
    missingStatusReported_ = true;
    Violate("no status inquiry after the fifth block position");
  }
  if (Answer(ReplyPoint::kEndRecord, {kAck}, kCmdProgramBlock) == Outcome::kNormal) {
    Enter(Stage::kVerify);
  }
}

void RadioModel::OnRead() {
  if (frame_[1] != 9) {
    Refuse(kCmdRead, kErrLength,
           "read with " + std::to_string(frame_[1]) + " data bytes, expected 9");
    return;
  }
  if (!SumsToZero(frame_)) {
    Refuse(kCmdRead, kErrChecksum, "read with a wrong checksum");
    return;
  }
  if (frame_[2] != 0x01) {
    Refuse(kCmdRead, kErrAddress, "read of area " + Hex8(frame_[2]) + ", expected 01");
    return;
  }
  const std::uint32_t address = BigEndian32(frame_, 3);
  const std::uint32_t count = BigEndian32(frame_, 7);
  if (count == 0 || address >= kFlashSize || count > kFlashSize - address) {
    Refuse(
        kCmdRead, kErrAddress,
        "read of " + std::to_string(count) + " bytes at " + Hex32(address) + " outside the flash");
    return;
  }

  const std::uint32_t unit = options_.unit;
  if (address != nextRead_ || count != unit) {
    Violate("read of " + std::to_string(count) + " bytes at " + Hex32(address) +
            ", expected the block at " + Hex32(nextRead_) + " of " + std::to_string(unit) +
            " bytes");
  }
  const std::uint64_t fifth = 4ull * unit;
  if (address > fifth && !verifyStatusSeen_ && !missingStatusReported_) {
    missingStatusReported_ = true;
    Violate("no status inquiry after the fifth block");
  }

  std::vector<std::uint8_t> reply;
  reply.reserve(std::size_t{count} + 6);
  reply.push_back(kCmdRead);
  for (int shift = 24; shift >= 0; shift -= 8)
    reply.push_back(static_cast<std::uint8_t>(count >> shift));
  reply.insert(reply.end(), flash_.begin() + address, flash_.begin() + address + count);
  AppendChecksum(reply);
  const Outcome outcome = Answer(ReplyPoint::kRead, std::move(reply), kCmdRead);
  nextRead_ = address + count;
  lastRead_ = address;
  if (outcome == Outcome::kErrorSent) return;
  ++readsAnswered_;

  // A flipped byte that reaches the tool is a fault taking effect: the
  // comparison must fail and the tool stop.
  if (options_.flashFlip && options_.flashFlip->address >= address &&
      options_.flashFlip->address - address < count) {
    faultFired_ = true;
    Fail();
  }
}

void RadioModel::OnVerifyStatus() {
  if (verifyStatusSeen_) Violate("a second status inquiry while verifying");
  const std::int64_t fifth = 4ll * options_.unit;
  if (!verifyStatusSeen_ && lastRead_ < fifth) {
    Violate("status inquiry before the fifth block was read");
  }
  verifyStatusSeen_ = true;
  Answer(ReplyPoint::kVerifyStatus, StatusReply(3), kCmdStatus);
}

}  // namespace selkin::sim
