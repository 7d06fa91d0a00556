// Vendor and product ids from device paths of both systems.
#include <gtest/gtest.h>

#include "core/device/VidPid.h"

struct VidPidCase {
    const char* path;
    bool ok;
    uint16_t vid;
    uint16_t pid;
};

// Windows paths are read case-insensitively, taking four hex digits after VID_ and four more for
// the product id. Linux sysfs paths use the last XXXX:VVVV:PPPP. group, so the nested path yields
// 2B53 and 0085 rather than the outer ids. A short or non-hex field is refused.
TEST(VidPidTest, ParsesWindowsInterfacePathsAndLinuxSysPaths) {
    const VidPidCase cases[] = {
        {R"(\\?\hid#vid_2b53&pid_0085&mi_03#7&1c2a&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})", true,
         0x2B53, 0x0085},
        {R"(\\?\HID#VID_2B53&PID_0085&MI_03#7)", true, 0x2B53, 0x0085},
        {"#VID_2B53XXXXX0085", true, 0x2B53, 0x0085},  // the five characters between are not examined
        {"#VID_2B5G&PID_0085", false, 0, 0},
        {"#VID_2B53&PID_00", false, 0, 0},
        {"#VID_2B53&PID_00G5", false, 0, 0},
        {"/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.3/0003:2B53:0085.0007/hidraw/hidraw3", true,
         0x2B53, 0x0085},
        {"/sys/devices/virtual/misc/uhid/0003:046D:C52B.0001/hidraw/hidraw0", true, 0x046D, 0xC52B},
        {"/sys/devices/a/0003:1111:2222.0001/b/0005:2b53:0085.000A/hidraw/hidraw1", true, 0x2B53, 0x0085},
        {"/dev/hidraw0", false, 0, 0},
        {"/sys/devices/x/0003:2B5:0085.0001/hidraw/hidraw0", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        // The 0xFFFF sentinels show whether a failed parse wrote anything.
        uint16_t vid = 0xFFFF;
        uint16_t pid = 0xFFFF;
        EXPECT_EQ(k9::ParseVidPid(QString::fromUtf8(c.path), &vid, &pid), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(vid, c.vid) << c.path;
            EXPECT_EQ(pid, c.pid) << c.path;
        } else {
            EXPECT_EQ(vid, 0xFFFF) << c.path;  // untouched
        }
    }
}
