/*
 * Tests GetSettingsPath, which puts a given base name plus ".ini" in the program's folder, and
 * Settings, which reads Refloq.ini's [Default] keys and Settings.ini's [Development] keys. Every
 * getter rereads its file, so construction needs no file and later edits take effect. Section and
 * key names match in any case, numbers may be decimal or 0x hex, and each missing or unusable
 * value yields its default. An optional second path names a Refloq.ini that is read only when none
 * lies beside the program.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include "platform/module_path.h"
#include "tests/app/app_fixture.h"

namespace refloq::app {
namespace {

using testing::ProgramFolder;

TEST(SettingsPath, LiesBesideTheProgram) {
#ifdef _WIN32
  EXPECT_EQ(GetSettingsPath("Refloq", "C:\\Program Files\\Refloq\\Refloq.exe"),
            "C:\\Program Files\\Refloq\\Refloq.ini");
  // The program's own separator and folder are kept; only the file name is replaced.
  EXPECT_EQ(GetSettingsPath("Settings", "D:/tools/Refloq.exe"),
            "D:/tools/Settings.ini");
#else
  EXPECT_EQ(GetSettingsPath("Refloq", "/opt/refloq/refloq-cli"),
            "/opt/refloq/Refloq.ini");
#endif
  // No fixed buffer: a long folder is kept whole.
  const std::string folder(400, 'f');
  const std::string sep(1, platform::kPathSeparator);
  EXPECT_EQ(GetSettingsPath("Settings", sep + folder + sep + "Refloq.exe"),
            sep + folder + sep + "Settings.ini");
}

TEST(Settings, DefaultsWithoutFiles) {
  ProgramFolder program;
  const Settings settings(program.ModulePath());
  EXPECT_EQ(settings.LoadFw(), 0);
  EXPECT_EQ(settings.FwVersion(), "0.00");
  EXPECT_EQ(settings.EnableDowngrade(), 1);
  EXPECT_EQ(settings.LangId(), 9999);
  EXPECT_EQ(settings.ShowAllString(), 0);
  EXPECT_EQ(settings.UsbIdentity().vendor_id, 0x2F4E);
  EXPECT_EQ(settings.UsbIdentity().product_id, 0x8800);
}

TEST(Settings, UsbIdsInHexOrDecimalAndDefaultsForWhatIsNoId) {
  struct Case {
    const char* file;
    std::uint16_t vendor_id;
    std::uint16_t product_id;
  };
  // Each id falls back on its own: 4660 is decimal for 0x1234, while 0, 0x10000 (too wide for 16
  // bits), -5 and text give the default rather than a truncated value.
  const Case cases[] = {
      {"[Default]\nUsbVendorId=0x1d6b\nUsbProductId=0x0104\n", 0x1D6B, 0x0104},
      {"[Default]\nUsbVendorId=4660\n", 0x1234, 0x8800},
      {"[Default]\nUsbProductId=0xFFFF\n", 0x2F4E, 0xFFFF},
      {"[Default]\nUsbVendorId=0\nUsbProductId=0x10000\n", 0x2F4E, 0x8800},
      {"[Default]\nUsbVendorId=-5\nUsbProductId=scanner\n", 0x2F4E, 0x8800},
  };
  for (const Case& c : cases) {
    ProgramFolder program;
    program.WriteFile("Refloq.ini", c.file);
    const platform::UsbIdentity identity =
        Settings(program.ModulePath()).UsbIdentity();
    EXPECT_EQ(identity.vendor_id, c.vendor_id) << c.file;
    EXPECT_EQ(identity.product_id, c.product_id) << c.file;
  }
}

TEST(Settings, ReadsBothFilesWhenAsked) {
  ProgramFolder program;
  // Constructed while the folder is still empty: the values checked below come from files written
  // afterwards.
  const Settings settings(program.ModulePath());
  // Lower-case section and keys, CR LF line endings and a negative EnableDowngrade are all
  // accepted.
  program.WriteFile("Refloq.ini",
                    "[default]\r\nloadfw=1\r\nFW_Ver=1.2345678901\r\n"
                    "EnableDowngrade=-1\r\n");
  program.WriteFile("Settings.ini",
                    "[Development]\nLANG_ID=0x404\nSHOW_ALL_STRING=75535\n");
  EXPECT_EQ(settings.LoadFw(), 1);
  EXPECT_EQ(settings.FwVersion(), "1.2345678");  // at most 9 characters
  EXPECT_EQ(settings.EnableDowngrade(), -1);
  EXPECT_EQ(settings.LangId(), 0x0404);
  // 75535 is 0x1270F; dropping the bits above 16 leaves 0x270F, which is 9999.
  EXPECT_EQ(settings.ShowAllString(), 9999);  // low 16 bits of 75535

  // Read again at each call: an edited file takes effect.
  program.WriteFile("Refloq.ini", "[Default]\nLoadFW=0\nFW_Ver=2.00\n");
  EXPECT_EQ(settings.LoadFw(), 0);
  EXPECT_EQ(settings.FwVersion(), "2.00");
  // EnableDowngrade is no longer in the file, so it returns to its default of 1.
  EXPECT_EQ(settings.EnableDowngrade(), 1);
}

TEST(Settings, KeysInTheOtherFileOrSectionAreNotSeen) {
  ProgramFolder program;
  const Settings settings(program.ModulePath());
  // LoadFW in Settings.ini and LANG_ID in Refloq.ini, under either section, are ignored: each key
  // is read only from its own file and section.
  program.WriteFile("Settings.ini", "[Default]\nLoadFW=1\n");
  program.WriteFile("Refloq.ini",
                    "[Development]\nLANG_ID=1031\n"
                    "[Default]\nLANG_ID=1031\n");
  EXPECT_EQ(settings.LoadFw(), 0);
  EXPECT_EQ(settings.LangId(), 9999);
}

// The installed refloq-cli: Refloq.ini beside the program wins, the
// system's file stands in when there is none, Settings.ini never falls
// back, and a fallback that does not exist gives the defaults.
TEST(Settings, RefloqIniFallsBackWhenNoneStandsBesideTheProgram) {
  struct Case {
    const char* beside;    // Refloq.ini beside the program, or null
    const char* fallback;  // the fallback file, or null (named, missing)
    std::int32_t load_fw;
    std::string fw_version;
  };
  // The second case shows there is no merging per key: the Refloq.ini beside the program lacks
  // LoadFW and still gives the default 0 rather than the fallback's 1.
  const Case cases[] = {
      {nullptr, "[Default]\nLoadFW=1\nFW_Ver=3.10\n", 1, "3.10"},
      {"[Default]\nFW_Ver=2.00\n", "[Default]\nLoadFW=1\nFW_Ver=3.10\n", 0,
       "2.00"},
      {nullptr, nullptr, 0, "0.00"},
  };
  for (const Case& c : cases) {
    ProgramFolder program;
    ProgramFolder system("refloq-etc");
    if (c.beside) program.WriteFile("Refloq.ini", c.beside);
    if (c.fallback) system.WriteFile("Refloq.ini", c.fallback);
    // The fallback folder's Settings.ini is never read, so LangId stays at its default.
    system.WriteFile("Settings.ini", "[Development]\nLANG_ID=1031\n");
    const Settings settings(program.ModulePath(),
                            GetSettingsPath("Refloq", system.ModulePath()));
    EXPECT_EQ(settings.LoadFw(), c.load_fw) << c.fw_version;
    EXPECT_EQ(settings.FwVersion(), c.fw_version);
    EXPECT_EQ(settings.LangId(), 9999);
  }
}

TEST(Settings, AFallbackFileWrittenBesideLaterTakesOver) {
  ProgramFolder program;
  ProgramFolder system("refloq-etc");
  system.WriteFile("Refloq.ini", "[Default]\nFW_Ver=3.10\n");
  const Settings settings(program.ModulePath(),
                          GetSettingsPath("Refloq", system.ModulePath()));
  EXPECT_EQ(settings.FwVersion(), "3.10");
  // Written after construction, the file beside the program replaces the fallback at the next
  // read.
  program.WriteFile("Refloq.ini", "[Default]\nFW_Ver=2.00\n");
  EXPECT_EQ(settings.FwVersion(), "2.00");
}

}  // namespace
}  // namespace refloq::app
