#pragma once
#include <QImage>

// The two pictures of the About window, 290 x 225, drawn here rather than
// kept as files: the cover with the program's title and the background the
// texts are put on.
namespace AboutPictures {
inline constexpr int kWidth = 290;
inline constexpr int kHeight = 225;
// "Квитон" in large white letters on blue.
QImage cover();
// A plain light green area.
QImage background();
}
