// The editing handlers of TForm1 (editing.cpp): the texts they store, what each save, copy and
// delete writes where, and what is refused.
#include "control_centre/editing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/control_centre/form_fixture.h"
#include "tests/support/failing_fs.h"

namespace vx_test {
namespace {

using namespace centre;

// ---- the second tab: zero point and shift ----

TEST_F(FormTest, ZeroPointSaveWritesElevenCharactersAndClicksTheHost) {
  // The host's clicks are counted from here, so HostClicks can show whether a save notified it.
  StartHost();
  ShowTab(Tab::VorlixDLL);
  view_.SetText(Ctl::txtPr_ID, "600000.SH");
  // The 33 seconds are dropped from the stored text, giving "0704".
  view_.SetDateTime(Ctl::zpDateTime_dll, {2005, 3, 2, 7, 4, 33, 0});
  view_.UserFires(Ctl::btnZeroPointSave, Event::Click);
  // The key is the code typed in txtPr_ID, with no period suffix, because no datagram has arrived
  // yet.
  EXPECT_EQ(Dat(common::kZeroPointFile, common::kZeroPointSection, "600000.SH"), "050302.0704");
  EXPECT_EQ(Text(Ctl::msg10), "原点保存成功！");
  EXPECT_EQ(HostClicks(), 1);
  // The stored-value labels wait for the next datagram.
  EXPECT_EQ(Text(Ctl::lbl_ZeroPoint_DT), "");
  // The stored-value labels are only filled in from a datagram. The saved text appears once one
  // arrives for the same code.
  ArriveForVorlix("600000.SH_6");
  EXPECT_EQ(Text(Ctl::lbl_ZeroPoint_DT), "050302.0704");
}

// With nothing typed and no datagram, the key is the code box's start text and the value is the
// picker's start time set by the fixture.
TEST_F(FormTest, ZeroPointSaveBeforeAnyDatagramUsesTheStartText) {
  view_.UserFires(Ctl::btnZeroPointSave, Event::Click);
  EXPECT_EQ(Dat(common::kZeroPointFile, common::kZeroPointSection, "txtPr_ID"), "260509.1413");
}

// The suffix of the last accepted datagram goes in before the first dot of the typed code:
// "600000.SH" with "_6" gives "600000_6.SH", and "1.2.3" with "_3" gives "1_3.2.3". A code with no
// dot ("ABC") is kept as typed. The datagram's own code plays no part.
TEST_F(FormTest, ShiftKeyFollowsTheLastAcceptedSuffix) {
  ShowTab(Tab::VorlixDLL);
  const struct {
    const char* datagram;  // empty: none before the save
    const char* code;      // typed after the datagram
    const char* key;
  } cases[] = {
      {"", "600000.SH", "600000.SH"},
      {"600000.SH_6", "600000.SH", "600000_6.SH"},
      {"600000.SH_0", "600000.SH", "600000_0.SH"},
      {"600000.SH_9", "ABC", "ABC"},
      {"600000.SH_3", "1.2.3", "1_3.2.3"},
  };
  for (const auto& c : cases) {
    // The empty row comes first so the save runs before any suffix is known. Later rows rely on
    // the form keeping the suffix of the datagram just received.
    if (*c.datagram) ArriveForVorlix(c.datagram);
    view_.SetText(Ctl::txtPr_ID, c.code);
    view_.SetText(Ctl::txtShift, "1-2");
    // The exit check runs first, and a valid shift leaves msg10 empty before the save overwrites
    // it.
    view_.UserFires(Ctl::txtShift, Event::Exit);
    EXPECT_EQ(Text(Ctl::msg10), "");
    view_.UserFires(Ctl::btnZP_shift_Save, Event::Click);
    EXPECT_EQ(Dat(common::kShiftFile, common::kShiftSection, c.key), "1-2") << c.key;
    EXPECT_EQ(Text(Ctl::msg10), "原点偏移 保存成功！");
  }
  // An empty shift is saved unchecked.
  view_.SetText(Ctl::txtShift, "");
  view_.UserFires(Ctl::btnZP_shift_Save, Event::Click);
  EXPECT_EQ(Dat(common::kShiftFile, common::kShiftSection, "1_3.2.3"), "");
}

// A shift may hold only digits and minus signs, in any order ("5-" and "--5" pass). A plus sign, a
// dot, a space or an empty text is refused.
TEST_F(FormTest, ExitChecks) {
  const struct {
    const char* text;
    bool ok;
  } shifts[] = {{"-5", true},  {"5-", true},   {"--5", true}, {"1-2", true},
                {"+5", false}, {"1.0", false}, {"", false},   {"1 2", false}};
  for (const auto& s : shifts) {
    // The line is set to "x" and focus moved to the form first, so each row shows that the handler
    // itself clears the line. On a refusal, focus goes back to the box.
    view_.SetText(Ctl::msg10, "x");
    view_.SetFocus(Ctl::Form);
    view_.SetText(Ctl::txtShift, s.text);
    view_.UserFires(Ctl::txtShift, Event::Exit);
    EXPECT_EQ(Text(Ctl::msg10), s.ok ? "" : "偏移值： 必须输入正负的整数") << s.text;
    EXPECT_EQ(view_.Focused(), s.ok ? Ctl::Form : Ctl::txtShift) << s.text;
  }
  const struct {
    const char* text;
    bool ok;
  } rates[] = {{"0.01", true}, {"1.2.3", true}, {".", true}, {"10", true},
               {"-1", false},  {"1,5", false},  {"", false}, {"1e3", false}};
  for (const auto& r : rates) {
    view_.SetText(Ctl::showMsgline, "x");
    view_.SetFocus(Ctl::Form);
    view_.SetText(Ctl::dayCut_Rate, r.text);
    view_.UserFires(Ctl::dayCut_Rate, Event::Exit);
    EXPECT_EQ(Text(Ctl::showMsgline), r.ok ? "" : "价格缩放倍数： 必须输入数字") << r.text;
    EXPECT_EQ(view_.Focused(), r.ok ? Ctl::Form : Ctl::dayCut_Rate) << r.text;
  }
}

// ---- the day-cut tab ----

TEST_F(FormTest, DayCutSaveWritesBothFilesAndKeepsOtherEntries) {
  StartHost();
  // A comment, another section and an old value for the same code are seeded, to show which parts
  // the save rewrites.
  WriteFile(common::kDayCutRateFile,
            "; kept\n[Other]\nX=1\n\n[DayCutSorvane]\n600000.SH=9,ON,1.1,0.9\n");
  view_.SetText(Ctl::txtPr_ID, "600000.SH");
  view_.SetText(Ctl::dayCut_Rate, "0.01");
  // After one toggle the switch reads "OFF", so the stored value gets OFF.
  view_.UserToggles(Ctl::showPrice_SW);
  ASSERT_EQ(Text(Ctl::showPrice_SW), "OFF");
  view_.SetDateTime(Ctl::zeroPoint1, {2025, 3, 14, 0, 0});
  view_.UserFires(Ctl::upDateDAY_SorvaneP, Event::Click);

  // The date file did not exist and now holds only its section and this entry. The date comes from
  // the picker's day.
  EXPECT_EQ(FileText(common::kDayCutDateFile), "[DayCutSorvane]\n600000.SH=250314\n");
  const std::string rate = FileText(common::kDayCutRateFile);
  // The old "9,ON" value is replaced, while the other section and its entry stay.
  EXPECT_NE(rate.find("600000.SH=0.01,OFF,1.1,0.9\n"), std::string::npos) << rate;
  EXPECT_NE(rate.find("[Other]\nX=1\n"), std::string::npos) << rate;
  EXPECT_EQ(rate.find("9,ON"), std::string::npos) << rate;
  EXPECT_EQ(Text(Ctl::showMsgline), "600000.SH 数据保存成功！");
  EXPECT_EQ(HostClicks(), 1);
  // The rate label still shows "-" here and only takes the saved values when a datagram for the
  // code arrives.
  EXPECT_EQ(Text(Ctl::lbldayCut_Rate), "-");  // until the next datagram
  ArriveForDayCut("600000.SH");
  EXPECT_EQ(Text(Ctl::lbldayCut_Rate), "0.01");
  EXPECT_EQ(Text(Ctl::lblShowPrice_SW), "OFF");
  EXPECT_EQ(Text(Ctl::lblZeroPoint1), "25/03/14");
}

// A save that a file refuses (one that could not be read, a failed replace) writes nothing: its
// refusal takes the place of the last success on the message line, and a box says which file it
// was and that nothing was saved. Both INI files of the day cut are read before either is written.
TEST_F(FormTest, SavesStopWhenAFileCouldNotBeRead) {
  // Every file is seeded with an entry for another code, so the byte comparison covers content
  // that existed before the saves.
  StartHost();
  WriteFile(common::kDayCutRateFile, "[DayCutSorvane]\n600001.SH=9,ON,1.1,0.9\n");
  WriteFile(common::kDayCutDateFile, "[DayCutSorvane]\n600001.SH=250101\n");
  TDatFile(Path(common::kZeroPointFile))
      .WriteString(common::kZeroPointSection, "600001.SH", "250101.0930");
  TDatFile(Path(common::kShiftFile)).WriteString(common::kShiftSection, "600001_6.SH", "3");
  view_.SetText(Ctl::txtPr_ID, "600008.SH");
  const struct {
    const char* file;  // the file that refuses
    Ctl button;
    Ctl line;
    const char* saved;
    const char* refused;
  } saves[] = {
      {common::kDayCutRateFile, Ctl::upDateDAY_SorvaneP, Ctl::showMsgline,
       "600008.SH 数据保存成功！", "600008.SH 数据保存失败！"},
      {common::kDayCutDateFile, Ctl::upDateDAY_SorvaneP, Ctl::showMsgline,
       "600008.SH 数据保存成功！", "600008.SH 数据保存失败！"},
      {common::kZeroPointFile, Ctl::btnZeroPointSave, Ctl::msg10, "原点保存成功！",
       "原点保存失败！"},
      {common::kShiftFile, Ctl::btnZP_shift_Save, Ctl::msg10, "原点偏移 保存成功！",
       "原点偏移 保存失败！"},
  };
  // A save with the first values, then one with other values that `file` refuses.
  const auto expect_refused = [&](const auto& s, const std::string& file, auto&& refuse) {
    view_.SetText(Ctl::dayCut_Rate, "0.01");
    view_.SetText(Ctl::txtShift, "5");
    view_.SetDateTime(Ctl::zeroPoint1, {2025, 3, 14, 0, 0});
    view_.SetDateTime(Ctl::zpDateTime_dll, {2025, 3, 14, 9, 30});
    view_.UserFires(s.button, Event::Click);
    ASSERT_EQ(Text(s.line), s.saved);
    const int clicks = HostClicks();
    const std::string before = FileText(common::kDayCutRateFile) +
                               FileText(common::kDayCutDateFile) +
                               FileText(common::kZeroPointFile) + FileText(common::kShiftFile);
    view_.SetText(Ctl::dayCut_Rate, "0.02");
    view_.SetText(Ctl::txtShift, "6");
    view_.SetDateTime(Ctl::zeroPoint1, {2025, 3, 15, 0, 0});
    view_.SetDateTime(Ctl::zpDateTime_dll, {2025, 3, 15, 10, 45});
    view_.ClearBoxes();

    refuse();

    EXPECT_EQ(FileText(common::kDayCutRateFile) + FileText(common::kDayCutDateFile) +
                  FileText(common::kZeroPointFile) + FileText(common::kShiftFile),
              before);
    EXPECT_EQ(Text(s.line), s.refused);
    ASSERT_EQ(view_.Boxes().size(), 1u);
    EXPECT_EQ(view_.Boxes()[0].kind, FakeCentreView::Box::Kind::Error);
    EXPECT_EQ(view_.Boxes()[0].text, "文件 " + file +
                                         " 无法读写，数据未保存！\n"
                                         "可能有其他程序正在占用该文件，请稍后重试！");
    // A refused save does not click the host.
    EXPECT_EQ(HostClicks(), clicks);
  };

  // A read that reports failure and a read that throws must both end in the same refusal.
  for (const auto how : {FailingRead::How::Fails, FailingRead::How::Throws}) {
    for (const auto& s : saves) {
      SCOPED_TRACE(s.file);
      expect_refused(s, Path(s.file), [&] {
        FailingRead failing(Path(s.file), 1, how);
        view_.UserFires(s.button, Event::Click);
        // Exactly one failed read shows that the refusal came from the named file.
        EXPECT_EQ(failing.Failed(), 1);
      });
    }
  }

  // A replace that fails: the data folder is moved away and a file takes its name.
  const std::string folder = common::DataFilePath(env_, "");
  const std::string data = folder.substr(0, folder.size() - 1);
  // The date-file row is left out here because the rate file is replaced first, so it is the one
  // named. The date file's own replace failure is tested below.
  for (const auto& s : {saves[0], saves[2], saves[3]}) {
    SCOPED_TRACE(s.file);
    expect_refused(s, Path(s.file), [&] {
      // With a plain file standing at the folder's name, replacing any data file fails. Afterwards
      // the file is removed and the folder is put back for the next row.
      std::filesystem::rename(data, data + ".away");
      platform::ReplaceFileAtomically(data, "");
      view_.UserFires(s.button, Event::Click);
      platform::RemoveFile(data);
      std::filesystem::rename(data + ".away", data);
    });
  }

  // The day cut's second file refuses its replace once the first one is written: the first gets
  // back what it held.
  expect_refused(saves[1], Path(saves[1].file), [&] {
    // Here the rate file has already been replaced when the date file's replace fails. The
    // equality with `before` shows that the rate file got its old bytes back.
    FailingReplace failing(Path(saves[1].file));
    view_.UserFires(saves[1].button, Event::Click);
    EXPECT_EQ(failing.Failed(), 1);
  });
}

TEST_F(FormTest, DayCutChangeThatTheSecondFileRefusesLeavesBothFilesAsTheyWere) {
  const std::string rates = Path(common::kDayCutRateFile);
  const std::string dates = Path(common::kDayCutDateFile);
  // The box differs only in its middle phrase: "数据未保存！" for a save and "记录未删除！" for a delete.
  const auto box = [](const std::string& file, const char* nothing_done) {
    return "文件 " + file + " 无法读写，" + nothing_done +
           "\n可能有其他程序正在占用该文件，请稍后重试！";
  };

  // A save of a new entry while no file exists yet: the rate file made by the first step goes.
  ArriveForDayCut("600009.SH");
  view_.SetText(Ctl::dayCut_Rate, "0.01");
  {
    FailingReplace failing(dates);
    view_.UserFires(Ctl::upDateDAY_SorvaneP, Event::Click);
    EXPECT_EQ(failing.Failed(), 1);
  }
  // The rate file that the first step created is removed again, so neither file exists afterwards.
  EXPECT_FALSE(platform::FileExists(rates));
  EXPECT_FALSE(platform::FileExists(dates));
  EXPECT_EQ(Text(Ctl::showMsgline), "600009.SH 数据保存失败！");
  ASSERT_EQ(view_.Boxes().size(), 1u);
  EXPECT_EQ(view_.Boxes()[0].text, box(dates, "数据未保存！"));

  // A delete: the date file, deleted from first, keeps its entry byte for byte; the code stays
  // shown. The same when the date file could not be read.
  const std::string date = "[DayCutSorvane]\nA.SH=250314\nB.SH=250101\n";
  const std::string rate = "[DayCutSorvane]\nA.SH=0.1,ON,1.1,0.9\n";
  WriteFile(common::kDayCutDateFile, date);
  WriteFile(common::kDayCutRateFile, rate);
  ArriveForDayCut("A.SH");
  // A delete writes the date file first. When the rate file then refuses, the date file is
  // restored. When the date file cannot be read, nothing is written.
  for (const bool unread_first : {false, true}) {
    SCOPED_TRACE(unread_first ? "the date file could not be read" : "the rate file refuses");
    view_.ClearBoxes();
    // The queued answer confirms the delete question.
    view_.QueueAnswer(true);
    {
      FailingReplace failing_replace(rates);
      FailingRead failing_read(unread_first ? dates : std::string());
      view_.UserFires(Ctl::DelOnDAYSorvane, Event::Click);
      // In the first pass no read is expected to fail, so only the replace's count is checked.
      EXPECT_EQ(unread_first ? failing_read.Failed() : failing_replace.Failed(), 1);
    }
    EXPECT_EQ(FileText(common::kDayCutDateFile), date);
    EXPECT_EQ(FileText(common::kDayCutRateFile), rate);
    // A refused delete keeps the code shown, unlike a successful one, which clears it.
    EXPECT_EQ(Text(Ctl::txtPr_ID), "A.SH");
    ASSERT_EQ(view_.Boxes().size(), 2u);  // the question, then the refusal
    EXPECT_EQ(view_.Boxes()[1].kind, FakeCentreView::Box::Kind::Error);
    EXPECT_EQ(view_.Boxes()[1].text, box(unread_first ? dates : rates, "记录未删除！"));
  }
}

TEST_F(FormTest, DayCutSaveRefusesAnEmptyRateOrCode) {
  StartHost();
  // The rate is checked before the code. Each refusal sets the message, moves focus to the box at
  // fault, writes no file and does not click the host.
  view_.SetText(Ctl::dayCut_Rate, "");
  view_.UserFires(Ctl::upDateDAY_SorvaneP, Event::Click);
  EXPECT_EQ(Text(Ctl::showMsgline), "请输入 价格缩放倍数");
  EXPECT_EQ(view_.Focused(), Ctl::dayCut_Rate);

  view_.SetText(Ctl::dayCut_Rate, "1");
  view_.SetText(Ctl::txtPr_ID, "");
  view_.UserFires(Ctl::upDateDAY_SorvaneP, Event::Click);
  EXPECT_EQ(Text(Ctl::showMsgline), "请输入 品种（Pr_ID）： ");
  EXPECT_EQ(view_.Focused(), Ctl::txtPr_ID);

  EXPECT_FALSE(platform::FileExists(Path(common::kDayCutDateFile)));
  EXPECT_FALSE(platform::FileExists(Path(common::kDayCutRateFile)));
  EXPECT_EQ(HostClicks(), 0);
}

TEST_F(FormTest, KeysAndValuesThatWouldChangeAFileAreRefused) {
  StartHost();
  // Day-cut tab: code and rate.
  const struct {
    std::string code, rate;
    const char* message;
    Ctl focus;
  } day_cut[] = {
      {"600000.SH\r\n[X]", "1", kBadKeyMessage, Ctl::txtPr_ID},
      {"a=b", "1", kBadKeyMessage, Ctl::txtPr_ID},
      {std::string("a\0b", 3), "1", kBadKeyMessage, Ctl::txtPr_ID},
      {"[DayCutSorvane]", "1", kBadKeyMessage, Ctl::txtPr_ID},
      {" 600000.SH", "1", kBadKeyMessage, Ctl::txtPr_ID},
      {"600000.SH", "1\nB.SH=2", kBadValueMessage, Ctl::dayCut_Rate},
  };
  for (const auto& c : day_cut) {
    view_.SetText(Ctl::txtPr_ID, c.code);
    view_.SetText(Ctl::dayCut_Rate, c.rate);
    view_.UserFires(Ctl::upDateDAY_SorvaneP, Event::Click);
    EXPECT_EQ(Text(Ctl::showMsgline), c.message);
    EXPECT_EQ(view_.Focused(), c.focus);
  }
  EXPECT_FALSE(platform::FileExists(Path(common::kDayCutDateFile)));
  EXPECT_FALSE(platform::FileExists(Path(common::kDayCutRateFile)));

  // Second tab: the zero point's code, the shift's key (a suffix from a datagram) and value.
  ShowTab(Tab::VorlixDLL);
  // Before any datagram, the zero point and the shift both use the typed code as their key, so
  // both refuse "a=b.SH".
  view_.SetText(Ctl::txtPr_ID, "a=b.SH");
  view_.UserFires(Ctl::btnZeroPointSave, Event::Click);
  EXPECT_EQ(Text(Ctl::msg10), kBadKeyMessage);
  view_.UserFires(Ctl::btnZP_shift_Save, Event::Click);
  EXPECT_EQ(Text(Ctl::msg10), kBadKeyMessage);
  // The datagram is still accepted and its suffix becomes "=6". The shift key "600000=6.SH" built
  // from it is then refused.
  ArriveForVorlix("600000.SH=6");
  EXPECT_EQ(form_->PeriodSuffix(), "=6");
  view_.SetText(Ctl::txtShift, "5");
  view_.UserFires(Ctl::btnZP_shift_Save, Event::Click);
  EXPECT_EQ(Text(Ctl::msg10), kBadKeyMessage);
  ArriveForVorlix("600000.SH_6");
  // The key is valid again, so the refusal comes from the value's line break, and focus goes back
  // to txtShift.
  view_.SetText(Ctl::txtShift, "5\r\n");
  view_.UserFires(Ctl::btnZP_shift_Save, Event::Click);
  EXPECT_EQ(Text(Ctl::msg10), kBadValueMessage);
  EXPECT_EQ(view_.Focused(), Ctl::txtShift);

  // None of the refusals created a file or clicked the host.
  EXPECT_FALSE(platform::FileExists(Path(common::kZeroPointFile)));
  EXPECT_FALSE(platform::FileExists(Path(common::kShiftFile)));
  EXPECT_EQ(HostClicks(), 0);
}

TEST_F(FormTest, CopyBeforeAnyDatagram) {
  // The picker's date is kept, so it can be compared after the copy.
  const platform::LocalTime date = view_.DateTime(Ctl::zeroPoint1);
  view_.SetText(Ctl::dayCut_Rate, "3");
  // With no datagram there is nothing stored to copy. The date and the typed rate stay, the switch
  // ends unchecked, and no file is written.
  view_.UserFires(Ctl::btnCopyData, Event::Click);
  EXPECT_EQ(view_.DateTime(Ctl::zeroPoint1), date);
  EXPECT_EQ(Text(Ctl::dayCut_Rate), "3");
  EXPECT_FALSE(view_.Checked(Ctl::showPrice_SW));
  EXPECT_EQ(Text(Ctl::showPrice_SW), "OFF");
  EXPECT_FALSE(platform::FileExists(Path(common::kDayCutDateFile)));
}

TEST_F(FormTest, CopyAfterDatagrams) {
  WriteFile(common::kDayCutDateFile, "[DayCutSorvane]\nA.SH=250314\n");
  WriteFile(common::kDayCutRateFile, "[DayCutSorvane]\nA.SH=0.1,ON,1.1,0.9\nB.SH=2,OFF,1.1,0.9\n");
  // The picker's time of day must survive the copy, because only the date is taken from the stored
  // value.
  view_.SetDateTime(Ctl::zeroPoint1, {2020, 9, 16, 11, 12, 13, 14});
  view_.SetChecked(Ctl::showPrice_SW, false);

  ArriveForDayCut("A.SH");
  view_.UserFires(Ctl::btnCopyData, Event::Click);
  // The stored "250314" becomes 2025-03-14, keeping 11:12:13.014. The switch and rate come from
  // "0.1,ON,…".
  EXPECT_EQ(view_.DateTime(Ctl::zeroPoint1), (platform::LocalTime{2025, 3, 14, 11, 12, 13, 14}));
  EXPECT_TRUE(view_.Checked(Ctl::showPrice_SW));
  EXPECT_EQ(Text(Ctl::showPrice_SW), "ON");
  EXPECT_EQ(Text(Ctl::dayCut_Rate), "0.1");

  // No stored date: the picker keeps its date.
  ArriveForDayCut("B.SH");
  ASSERT_EQ(Text(Ctl::lblZeroPoint1), "原点未设置");
  view_.UserFires(Ctl::btnCopyData, Event::Click);
  EXPECT_EQ(view_.DateTime(Ctl::zeroPoint1), (platform::LocalTime{2025, 3, 14, 11, 12, 13, 14}));
  EXPECT_FALSE(view_.Checked(Ctl::showPrice_SW));
  EXPECT_EQ(Text(Ctl::dayCut_Rate), "2");
}

TEST_F(FormTest, CopyOfAStoredDateThatIsNoDateRaisesAndCopiesNothingElse) {
  WriteFile(common::kDayCutDateFile, "[DayCutSorvane]\nA.SH=259999\n");
  WriteFile(common::kDayCutRateFile, "[DayCutSorvane]\nA.SH=7,OFF,1.1,0.9\n");
  ArriveForDayCut("A.SH");
  // The caption is built without any date check, so "259999" shows as "25/99/99".
  ASSERT_EQ(Text(Ctl::lblZeroPoint1), "25/99/99");
  // The shown date is parsed before the switch and rate are set, so the exception leaves both at
  // their start values.
  EXPECT_THROW(view_.UserFires(Ctl::btnCopyData, Event::Click), std::invalid_argument);
  EXPECT_TRUE(view_.Checked(Ctl::showPrice_SW));
  EXPECT_EQ(Text(Ctl::dayCut_Rate), "1");
}

TEST_F(FormTest, DeleteAskedYesOrNo) {
  const std::string date = "[DayCutSorvane]\nA.SH=250314\nB.SH=250101\n";
  const std::string rate = "[DayCutSorvane]\nA.SH=0.1,ON,1.1,0.9\n";
  WriteFile(common::kDayCutDateFile, date);
  WriteFile(common::kDayCutRateFile, rate);
  ArriveForDayCut("A.SH");

  // The first delete is answered No: one question box names the code, and both files and the code
  // stay.
  view_.QueueAnswer(false);
  view_.UserFires(Ctl::DelOnDAYSorvane, Event::Click);
  ASSERT_EQ(view_.Boxes().size(), 1u);
  EXPECT_EQ(view_.Boxes()[0].kind, vx_test::FakeCentreView::Box::Kind::Question);
  EXPECT_EQ(view_.Boxes()[0].caption, "Warning!!!");
  EXPECT_EQ(view_.Boxes()[0].text, "你想删除这条记录？ A.SH");
  EXPECT_EQ(FileText(common::kDayCutDateFile), date);
  EXPECT_EQ(FileText(common::kDayCutRateFile), rate);
  EXPECT_EQ(Text(Ctl::txtPr_ID), "A.SH");

  view_.QueueAnswer(true);
  // Answered Yes, the entry goes from both files and the code is cleared. The labels keep the
  // deleted values until the next datagram.
  view_.UserFires(Ctl::DelOnDAYSorvane, Event::Click);
  EXPECT_EQ(FileText(common::kDayCutDateFile), "[DayCutSorvane]\nB.SH=250101\n");
  EXPECT_EQ(FileText(common::kDayCutRateFile).find("A.SH"), std::string::npos);
  EXPECT_EQ(Text(Ctl::txtPr_ID), "");
  EXPECT_EQ(Text(Ctl::lblZeroPoint1), "25/03/14");  // until the next datagram
  EXPECT_EQ(Text(Ctl::lbldayCut_Rate), "0.1");

  // An empty code asks nothing.
  view_.ClearBoxes();
  view_.UserFires(Ctl::DelOnDAYSorvane, Event::Click);
  EXPECT_TRUE(view_.Boxes().empty());
}

TEST_F(FormTest, DeleteOfAMissingEntryLeavesTheFilesAlone) {
  view_.SetText(Ctl::txtPr_ID, "Z.SH");
  view_.QueueAnswer(true);
  // Deleting a code that no file holds creates neither file but still clears the code.
  view_.UserFires(Ctl::DelOnDAYSorvane, Event::Click);
  EXPECT_FALSE(platform::FileExists(Path(common::kDayCutDateFile)));
  EXPECT_FALSE(platform::FileExists(Path(common::kDayCutRateFile)));
  EXPECT_EQ(Text(Ctl::txtPr_ID), "");
}

// These handlers have no control that fires them, so they are called directly on the form.
TEST_F(FormTest, UnwiredHandlers) {
  WriteFile(common::kRotationFile, "[DayCutSorvane]\nA.SH=1\nB.SH=2\n[VorlixDLL]\nA.SH=3\n");
  view_.SetText(Ctl::txtPr_ID, "A.SH");
  view_.QueueAnswer(false);
  // Answered No, the rotation file is left unchanged.
  form_->DeLClick();
  EXPECT_EQ(FileText(common::kRotationFile),
            "[DayCutSorvane]\nA.SH=1\nB.SH=2\n[VorlixDLL]\nA.SH=3\n");
  view_.QueueAnswer(true);
  // Answered Yes, A.SH leaves only the day-cut section, and the code stays shown.
  form_->Button7Click();
  EXPECT_EQ(Lines(FileText(common::kRotationFile)), "[DayCutSorvane]|B.SH=2|[VorlixDLL]|A.SH=3|");
  EXPECT_EQ(Text(Ctl::txtPr_ID), "A.SH");
  ShowTab(Tab::VorlixDLL);
  view_.QueueAnswer(true);
  // On the VorlixDLL tab, the same kind of delete removes A.SH from that section, so no A.SH is
  // left anywhere.
  form_->Button9Click();
  EXPECT_EQ(FileText(common::kRotationFile).find("A.SH"), std::string::npos);

  // Open and release the zero-point file; compute and drop the day-cut numbers.
  form_->Button1Click();
  EXPECT_FALSE(platform::FileExists(Path(common::kZeroPointFile)));
  // An ordinary day, a leap day, the last day of a year and the first day of a year must all pass
  // through Button3Click without raising.
  for (platform::LocalTime t :
       {platform::LocalTime{2020, 9, 16}, platform::LocalTime{2024, 2, 29},
        platform::LocalTime{2023, 12, 31}, platform::LocalTime{2023, 1, 1}}) {
    view_.SetDateTime(Ctl::zeroPoint1, t);
    EXPECT_NO_THROW(form_->Button3Click());
  }
}

}  // namespace
}  // namespace vx_test
