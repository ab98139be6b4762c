// The conversion parameters of one PDF, filled by the controller, read by the driver and the writers.
#pragma once
#include <string>

enum {
  kFormatText = 0,
  kFormatWord = 1,
  kFormatExcel = 2,
  kFormatPowerPoint = 3,
  kFormatHtml = 4,
  kFormatImage = 5,
};

enum { kImageJpeg = 0, kImageTiff = 1, kImagePng = 2 };

struct EXP_WORD_PARAM {
  wchar_t wszSrcPath[1024] = {};
  wchar_t wszDstPath[1024] = {};
  int nReserved1 = 0;
  int nReserved2 = 0;
  char szReserved1[128] = {};
  char szOwnerPw[33] = {};
  char szUserPw[33] = {};
  char szReserved2[256] = {};
  bool bReserved = false;
  int nFormat = 0;
  int nExcelFormat = 0;
  std::string strRange;
  int nDpi = 72;
  int nImageType = 0;
};
