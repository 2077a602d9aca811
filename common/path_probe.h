// What a judge of a file reference asks of the machine: the folders a
// command line's placeholders name, the system's upper-casing, whether a
// file or a folder exists and whether a drive is a present fixed disk. The
// system's answers come from SystemPathProbe (common/win32/program/folders.h); tests
// give their own. Platform-free: no windows.h.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "common/path_text.h"

namespace tuvora {

struct PathProbe {
  FolderSet folders;
  UpperCaseFunction upperCase = UpperLatinLetters;
  std::function<bool(const std::wstring& path)> fileExists;    // a file, not a folder
  std::function<bool(const std::wstring& path)> folderExists;  // a folder, not a file
  std::function<bool(wchar_t drive)> isFixedDrive;             // asked with the upper-case letter
};

// isFixedDrive with the first answer for each drive letter remembered until
// Forget: asking the system about a drive costs about a millisecond under
// Wine, more than all the rest of an item's work, and a drive does not
// change its kind within one run.
class DriveAnswers {
 public:
  explicit DriveAnswers(std::function<bool(wchar_t drive)> ask) : ask_(std::move(ask)) {}

  bool IsFixed(wchar_t drive) {
    if (drive < L'A' || drive > L'Z') return ask_(drive);
    Answer& answer = answers_[drive - L'A'];
    if (answer == Answer::NotAsked) answer = ask_(drive) ? Answer::Fixed : Answer::Other;
    return answer == Answer::Fixed;
  }
  void Forget() { answers_.fill(Answer::NotAsked); }

 private:
  enum class Answer : unsigned char { NotAsked, Fixed, Other };
  std::function<bool(wchar_t drive)> ask_;
  std::array<Answer, 26> answers_{};
};

}  // namespace tuvora
