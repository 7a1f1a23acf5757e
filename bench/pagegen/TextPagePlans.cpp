// The conditions of the text set, three rows for each direction of the page's top. Together they
// hold the four fonts, body sizes from 8 to 12 points, one and two columns, ruled tables, soft
// shadows, each light, tilts up to 20 degrees and rotations up to 8. The pages fill more of the
// photo than the page finder's set does: text of 8 points is only legible when the page is most
// of the picture.
#include "TextPageGen.h"

namespace {

using P = TPaper;
using T = TPaperTone;
using D = TDesk;
using O = TPageTop;
using L = TLight;
using F = TTextFont;
constexpr bool Portrait = true, Landscape = false;

// clang-format off
const TTextPlan Plans[] = {
  //   paper      tone         table  edge   desk         top       photo      pitch  yaw   rot   fill  light       shadow noise q    font                 pt  columns
  {{P::A4,     T::White,    false, false, D::Dark,     O::Up,    Portrait,    8,  -4,   1.5, 0.90, L::Falloff, false, 2.5, 85}, F::DejaVuSerif,     11, 1},
  {{P::Letter, T::White,    true,  false, D::Wood,     O::Up,    Portrait,  -12,   5,  -3.0, 0.85, L::Uneven,  true,  3.0, 82}, F::LiberationSans,  10, 1},
  {{P::A4,     T::OffWhite, false, false, D::Checks,   O::Up,    Portrait,   15,   8,   4.0, 0.88, L::Even,    false, 3.5, 80}, F::DejaVuSans,       9, 2},
  {{P::A4,     T::White,    false, false, D::Dark,     O::Right, Landscape,  10,   6,  -5.0, 0.88, L::Uneven,  true,  3.0, 83}, F::LiberationSerif, 12, 1},
  {{P::Book,   T::OffWhite, false, false, D::Wood,     O::Right, Landscape, -15,  -6,   2.5, 0.85, L::Falloff, false, 2.5, 84}, F::DejaVuSerif,     10, 1},
  {{P::Letter, T::White,    true,  false, D::OffWhite, O::Right, Landscape,  18,   0,   6.5, 0.82, L::Falloff, false, 3.5, 81}, F::DejaVuSans,       9, 1},
  {{P::A4,     T::White,    false, false, D::Pale,     O::Down,  Portrait,   -8,  10,  -2.0, 0.92, L::Even,    false, 2.0, 85}, F::LiberationSans,  11, 2},
  {{P::A4,     T::OffWhite, true,  false, D::Dark,     O::Down,  Portrait,   20,  -5,   7.5, 0.82, L::Uneven,  true,  4.0, 80}, F::LiberationSerif, 10, 1},
  {{P::Book,   T::White,    false, false, D::Checks,   O::Down,  Portrait,    5,  14,  -6.0, 0.88, L::Falloff, false, 3.0, 83}, F::DejaVuSerif,      8, 1},
  {{P::A4,     T::White,    false, false, D::Wood,     O::Left,  Landscape, -18,   4,   3.5, 0.86, L::Falloff, true,  3.0, 82}, F::DejaVuSans,      12, 1},
  {{P::Letter, T::OffWhite, false, false, D::Pale,     O::Left,  Landscape,  12, -12,  -4.5, 0.90, L::Uneven,  false, 2.5, 85}, F::LiberationSerif,  9, 2},
  {{P::A4,     T::White,    true,  false, D::Dark,     O::Left,  Landscape,  -6,  -8,   8.0, 0.84, L::Even,    false, 3.5, 81}, F::LiberationSans,   8, 1},
};
// clang-format on
constexpr int PlanCount = static_cast<int>(sizeof(Plans) / sizeof(Plans[0]));

}  // namespace

int TextPagePlanCount() { return PlanCount; }

TTextPlan TextPagePlan(int index) { return Plans[index % PlanCount]; }

QString TextFontFamily(TTextFont font) {
  switch (font) {
    case TTextFont::DejaVuSerif:
      return QStringLiteral("DejaVu Serif");
    case TTextFont::DejaVuSans:
      return QStringLiteral("DejaVu Sans");
    case TTextFont::LiberationSerif:
      return QStringLiteral("Liberation Serif");
    case TTextFont::LiberationSans:
      return QStringLiteral("Liberation Sans");
  }
  return {};
}

QString TextPlanSummary(const TTextPlan& plan) {
  static const char* const papers[] = {"A4", "letter", "book"};
  static const char* const fonts[] = {"djv-serif", "djv-sans", "lib-serif", "lib-sans"};
  QString text = QStringLiteral("%1 %2 %3pt %4col")
                     .arg(QLatin1String(papers[static_cast<int>(plan.Photo.Paper)]),
                          QLatin1String(fonts[static_cast<int>(plan.Font)]))
                     .arg(plan.PointSize)
                     .arg(plan.Columns);
  if (plan.Photo.Table && plan.Columns == 1) text += QStringLiteral(" table");
  if (plan.Photo.Shadow) text += QStringLiteral(" shadow");
  return text;
}
