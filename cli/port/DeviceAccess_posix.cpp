#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <vector>

#include "cli/port/DeviceAccess.h"

namespace selkin {
namespace {

// getpwuid_r and getgrgid_r want room for the entry's strings.
constexpr std::size_t kEntryRoom = 4096;

std::string OwnerName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> room(kEntryRoom);
  if (getpwuid_r(uid, &entry, room.data(), room.size(), &found) != 0 || found == nullptr) {
    return {};
  }
  return found->pw_name;
}

std::string GroupName(gid_t gid) {
  group entry{};
  group* found = nullptr;
  std::vector<char> room(kEntryRoom);
  if (getgrgid_r(gid, &entry, room.data(), room.size(), &found) != 0 || found == nullptr) {
    return {};
  }
  return found->gr_name;
}

}  // namespace

DeviceAccess DeviceAccessOf(const std::string& device) {
  DeviceAccess access;
  struct stat st {};
  if (stat(device.c_str(), &st) != 0) return access;
  access.owner = OwnerName(st.st_uid);
  // Root's own group lets in no one a user could become a member of.
  const mode_t readWrite = S_IRGRP | S_IWGRP;
  if ((st.st_mode & readWrite) == readWrite && st.st_gid != 0) access.group = GroupName(st.st_gid);
  return access;
}

}  // namespace selkin
