#pragma once
// The photo a test leaves in the employee's folder: the camera's frame fitted to a square
// and written as PNG through the system imaging library.
#include "framework/Win32.h"

#include <gdiplus.h>

#include <memory>
#include <string>

constexpr int kTestPhotoSide = 512;

// The index of the first encoder whose MIME type is "image/png" in the system's list, and
// its class; -1 when the list is empty, cannot be had, or holds no PNG encoder.
int GetPngEncoder(CLSID& encoder);

// Frames at least 512 pixels on both sides: a new 512 x 512 ARGB picture that the frame
// covers, scaled by the larger ratio, centred, the overhang cut off, drawn with
// high-quality bicubic interpolation. Smaller frames: null (they are saved as they are).
std::unique_ptr<Gdiplus::Bitmap> FitTestPhoto(Gdiplus::Bitmap& frame);

// Writes the picture to path as PNG; false when the encoder or the file refused.
bool SavePng(Gdiplus::Bitmap& picture, const std::wstring& path, const CLSID& encoder);
