// A fixture for window-layer tests: a fresh scripted backend per test and a dialog procedure
// that records every message it gets and lets the test answer them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "kit/swell/SwellScripted.h"

struct SwellMessage
{
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

class SwellTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    sLog.clear();
    sHandler = nullptr;
    mUi = &SwellScripted::Install();
  }

  void TearDown() override
  {
    SwellSetBackend(nullptr);
    sHandler = nullptr;
  }

  static INT_PTR RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
  {
    sLog.push_back({hwnd, msg, wParam, lParam});
    return sHandler ? sHandler(hwnd, msg, wParam, lParam) : 0;
  }

  // The messages of one kind that the procedure got, in order.
  static std::vector<SwellMessage> Messages(UINT msg)
  {
    std::vector<SwellMessage> out;
    for (const auto& m : sLog)
      if (m.msg == msg)
        out.push_back(m);
    return out;
  }

  static inline std::vector<SwellMessage> sLog;
  static inline std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> sHandler;
  SwellScripted* mUi = nullptr;
};
