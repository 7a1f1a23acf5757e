// Text recognition on generated photos of text pages with known text (TextPageGen.h), page by
// page: the character error rate of Tesseract on the raw photo and on the ideally flattened page
// (the known corners and aspect, upright by the known turn), and of the program's own path
// through tavrolin-cli:
//
//   ours (export): new --straighten auto, set --type grayscale --rotate (the known turn, as a
//     user would set it by hand), export as PNG, Tesseract on that picture with the export's
//     caption line blanked (it is not part of the page);
//   ours (pdf): new --straighten auto, set --rotate auto, set --type grayscale,
//     pdf --layout pages --ocr eng, pdftotext. A tavrolin-cli that does not know --rotate auto or
//     pdf yet (exit status 2) leaves its part of the row skipped, with the reason below the table.
//
// The page turn is checked twice: DetectPageTurn on the ideally flattened page as the photo shows
// it (the anchor), and the rotation tavrolin-cli stored after --rotate auto (info --json).
//
// Usage: bench_ocr [--pages N] [--jobs N] [--cli PATH] [--keep DIR]
//   --pages N   the first N text pages (default: every row of the text plans)
//   --jobs N    pages worked on at once (default 2, one per core of the reference machine)
//   --cli PATH  the tavrolin-cli to run (default: beside this program, else the build's own)
//   --keep DIR  leave each page's photo, documents and outputs in DIR/page-NN
//
// Tesseract is held to one thread per page (OMP_THREAD_LIMIT=1): OpenMP reads that when the
// library loads, so a start without it runs the program again with it set, and every child
// process inherits it.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "Codecs.h"
#include "Ocr.h"
#include "OcrScore.h"
#include "PageWarp.h"
#include "TextPageGen.h"

namespace {

struct TOptions {
  int Pages = TextPagePlanCount();
  int Jobs = 2;
  QString Cli;
  QString Keep;
};

// One column of a page's row: a rate, or why there is none.
struct TScore {
  std::optional<double> Cer;
  QString Note;  // "skip" or "fail" with the reason, when Cer is empty
};

struct TPageResult {
  QString Conditions;
  TScore Raw, Flat, Export, Pdf;
  int TrueTurn = 0;                 // degrees clockwise, as DetectPageTurn reports it
  std::optional<int> DetectedTurn;  // DetectPageTurn on the flattened page as the photo has it
  QString DetectNote;
  std::optional<bool> OursTurnRight;
  QString OursTurnNote;
  double Seconds = 0;
};

QString Percent(const TScore& s) {
  // A rate with a note (the page not found, say) is marked; the notes follow the table.
  if (s.Cer) return QString::number(100.0 * *s.Cer, 'f', 2) + (s.Note.isEmpty() ? "" : "*");
  return s.Note.startsWith(QLatin1String("skip")) ? QStringLiteral("skip") : QStringLiteral("fail");
}

// --- Pictures -------------------------------------------------------------------------------

std::unique_ptr<TFastDIB> ToFastDIB(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_BGR888);
  auto dib = std::make_unique<TFastDIB>(image.width(), 24, image.height());
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(dib->Scanlines[size_t(image.height() - 1 - y)], image.constScanLine(y),
                size_t(image.width()) * 3);
  return dib;
}

// Resolution of a page `pixels` long on its longer side, the paper's longer side in mm.
int Dpi(double pixels, double paperMm) {
  return std::max(50, int(std::lround(pixels / (paperMm / 25.4))));
}

double PaperHeightMm(TPaper paper) {
  // The longer side; every paper of the plans is upright.
  switch (paper) {
    case TPaper::A4:
      return 297.0;
    case TPaper::Letter:
      return 279.4;
    case TPaper::Book:
      return 216.0;
  }
  return 297.0;
}

// The page flattened by the known corners, taken from corner `first` on (0: the page's own
// top-left, so the page comes out upright; else the corner that the photo shows top-left).
std::unique_ptr<TFastDIB> Flatten(const TPagePhoto& photo, int first, int longSide) {
  TPageQuad quad;
  for (int k = 0; k < 4; ++k) {
    const QPointF p = photo.Corners[size_t((k + first) % 4)];
    quad.Corners[size_t(k)] = {p.x(), p.y()};
  }
  const double aspect = first % 2 == 0 ? photo.Aspect : 1.0 / photo.Aspect;
  const TPageSize size = PageOutputSize(aspect, longSide);
  auto page = std::make_unique<TFastDIB>(size.Width, 24, size.Height);
  WarpPageInto(*photo.Photo, quad, *page);
  return page;
}

// --- The command line -----------------------------------------------------------------------

struct TRun {
  int Exit = -1;  // -1: did not start or crashed
  QString Out, Err;
  QString FirstErrorLine() const {
    const QString text = Err.trimmed().isEmpty() ? Out.trimmed() : Err.trimmed();
    return text.section(QLatin1Char('\n'), 0, 0);
  }
};

TRun Run(const QString& program, const QStringList& arguments, const QString& folder) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
  if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // The program's work folders and settings stay in the page's own folder.
  for (const char* variable : {"TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    env.insert(QLatin1String(variable), folder);
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(folder);
  process.start(program, arguments);
  TRun run;
  if (!process.waitForStarted()) {
    run.Err = QStringLiteral("cannot start %1").arg(program);
    return run;
  }
  process.closeWriteChannel();
  process.waitForFinished(20 * 60 * 1000);
  run.Out = QString::fromUtf8(process.readAllStandardOutput());
  run.Err = QString::fromUtf8(process.readAllStandardError());
  if (process.exitStatus() == QProcess::NormalExit) run.Exit = process.exitCode();
  return run;
}

// tavrolin-cli's rotation codes (info --json) and names (set --rotate) that turn a page whose
// text is turned `degrees` clockwise back upright.
int RotationCodeFor(int degrees) {
  switch (degrees) {
    case 90:
      return 2;  // a quarter turn counter-clockwise
    case 180:
      return 3;
    case 270:
      return 1;  // a quarter turn clockwise
  }
  return 0;
}
QString RotationNameFor(int degrees) {
  static const char* const names[] = {"no", "90cw", "90ccw", "180"};
  return QLatin1String(names[RotationCodeFor(degrees)]);
}

class TPageRunner {
 public:
  TPageRunner(const TOptions& options, QString pdftotext)
      : Options(options), PdfToText(std::move(pdftotext)) {}

  TPageResult Page(int index) const {
    QElapsedTimer timer;
    timer.start();
    TPageResult result;
    const TTextPagePhoto text = GenerateTextPagePhoto(index);
    const TPagePhoto& photo = text.Photo;
    const TPhotoPlan& plan = text.Plan.Photo;
    static const char* const tops[] = {"up", "right", "down", "left"};
    result.Conditions = QStringLiteral("%1 %2 rot %3 tilt %4/%5")
                            .arg(QLatin1String(tops[int(plan.Top)]), TextPlanSummary(text.Plan))
                            .arg(plan.RotationDeg, 0, 'f', 1)
                            .arg(plan.PitchDeg)
                            .arg(plan.YawDeg);
    result.TrueTurn = 90 * int(plan.Top);
    const double paperMm = PaperHeightMm(plan.Paper);
    const int longSide = std::max(photo.Photo->Width(), photo.Photo->AbsHeight);

    std::optional<QTemporaryDir> temporary;
    QString folder;
    if (Options.Keep.isEmpty()) {
      temporary.emplace();
      folder = temporary->path();
    } else {
      folder = Options.Keep + QStringLiteral("/page-%1").arg(index, 2, 10, QLatin1Char('0'));
      QDir(folder).removeRecursively();
      QDir().mkpath(folder);
      WriteFileSafely(folder + QStringLiteral("/truth.txt"), text.Truth.toUtf8());
    }
    Score(result.Raw, text.Truth, [&] {
      // The page's longer side as the photo shows it, for the resolution Tesseract is told.
      const auto& c = photo.Corners;
      const double side = 0.5 * (std::hypot(c[3].x() - c[0].x(), c[3].y() - c[0].y()) +
                                 std::hypot(c[2].x() - c[1].x(), c[2].y() - c[1].y()));
      return Recognised(
          folder, QStringLiteral("raw"),
          WordsAsText(RecogniseWords(*photo.Photo, QStringLiteral("eng"), Dpi(side, paperMm))));
    });
    try {
      // The corner the photo shows top-left is the page's own corner (4 - quarter turns) % 4.
      const auto asShown = Flatten(photo, (4 - int(plan.Top)) % 4, longSide);
      result.DetectedTurn = DetectPageTurn(*asShown, Dpi(longSide, paperMm));
      if (!result.DetectedTurn) result.DetectNote = QStringLiteral("no answer");
    } catch (const std::exception& e) {
      result.DetectNote = QString::fromUtf8(e.what());
    }
    Score(result.Flat, text.Truth, [&] {
      const auto upright = Flatten(photo, 0, longSide);
      if (!Options.Keep.isEmpty()) SavePngFile(*upright, folder + QStringLiteral("/flat.png"));
      return Recognised(
          folder, QStringLiteral("flat"),
          WordsAsText(RecogniseWords(*upright, QStringLiteral("eng"), Dpi(longSide, paperMm))));
    });

    if (Options.Cli.isEmpty()) {
      const QString why = QStringLiteral("skip: no tavrolin-cli found (--cli PATH)");
      result.Export.Note = result.Pdf.Note = result.OursTurnNote = why;
    } else {
      const QString jpeg = folder + QStringLiteral("/photo.jpg");
      WriteFileSafely(jpeg, photo.Jpeg);
      OursExport(result, text, folder, jpeg, paperMm);
      OursPdf(result, text, folder, jpeg);
    }
    result.Seconds = timer.elapsed() / 1000.0;
    return result;
  }

 private:
  // The recognised text, kept beside the page's files with --keep.
  QString Recognised(const QString& folder, const QString& row, const QString& text) const {
    if (!Options.Keep.isEmpty())
      WriteFileSafely(folder + QLatin1Char('/') + row + QStringLiteral(".txt"), text.toUtf8());
    return text;
  }

  template <typename Recognise>
  static void Score(TScore& score, const QString& truth, Recognise recognise) {
    try {
      score.Cer = CharacterErrorRate(truth, recognise());
    } catch (const std::exception& e) {
      score.Note = QStringLiteral("fail: ") + QString::fromUtf8(e.what());
    }
  }

  // Runs a step of the command line; false with the score's note set when it failed. Exit 2 (the
  // command line not understood) counts as a step this build does not have.
  bool Step(TScore& score, const QString& what, const QStringList& arguments,
            const QString& folder) const {
    const TRun run = Run(Options.Cli, arguments, folder);
    if (run.Exit == 0) return true;
    // An import that found no page still imports the photo as it lies: that is what the user
    // gets, so the path goes on with it, and the note says so.
    if (run.Exit == 1 && arguments.value(0) == QLatin1String("new") &&
        QFileInfo::exists(arguments.value(1))) {
      score.Note = QStringLiteral("note: no page found by new --straighten auto");
      return true;
    }
    score.Note = QStringLiteral("%1: %2 (exit %3: %4)")
                     .arg(run.Exit == 2 ? QStringLiteral("skip") : QStringLiteral("fail"), what)
                     .arg(run.Exit)
                     .arg(run.FirstErrorLine());
    return false;
  }

  void OursExport(TPageResult& result, const TTextPagePhoto& text, const QString& folder,
                  const QString& jpeg, double paperMm) const {
    TScore& score = result.Export;
    const QString doc = folder + QStringLiteral("/export.TavDoc");
    if (!Step(score, QStringLiteral("new --straighten auto"),
              {QStringLiteral("new"), doc, jpeg, QStringLiteral("--straighten"),
               QStringLiteral("auto")},
              folder))
      return;
    if (!Step(score, QStringLiteral("set --type --rotate"),
              {QStringLiteral("set"), doc, QStringLiteral("--type"), QStringLiteral("grayscale"),
               QStringLiteral("--rotate"), RotationNameFor(result.TrueTurn)},
              folder))
      return;
    const QString out = folder + QStringLiteral("/export");
    if (!Step(
            score, QStringLiteral("export --format png"),
            {QStringLiteral("export"), doc, out, QStringLiteral("--format"), QStringLiteral("png")},
            folder))
      return;
    Score(score, text.Truth, [&] {
      const QImage image(out + QStringLiteral("/TavDoc000.png"));
      if (image.isNull()) throw std::runtime_error("the exported page cannot be read");
      auto page = ToFastDIB(image);
      // The caption line along the foot is the export's, not the page's.
      const int caption = std::min(page->AbsHeight, 20);
      for (int y = 0; y < caption; ++y)
        std::memset(page->Scanlines[size_t(y)], 255, size_t(page->Width()) * 3);
      return Recognised(
          folder, QStringLiteral("export"),
          WordsAsText(RecogniseWords(*page, QStringLiteral("eng"),
                                     Dpi(std::max(image.width(), image.height()), paperMm))));
    });
  }

  void OursPdf(TPageResult& result, const TTextPagePhoto& text, const QString& folder,
               const QString& jpeg) const {
    TScore& score = result.Pdf;
    const QString doc = folder + QStringLiteral("/pdf.TavDoc");
    if (!Step(score, QStringLiteral("new --straighten auto"),
              {QStringLiteral("new"), doc, jpeg, QStringLiteral("--straighten"),
               QStringLiteral("auto")},
              folder)) {
      result.OursTurnNote = score.Note;
      return;
    }
    TScore rotate;
    if (Step(rotate, QStringLiteral("set --rotate auto"),
             {QStringLiteral("set"), doc, QStringLiteral("--rotate"), QStringLiteral("auto")},
             folder)) {
      const TRun info =
          Run(Options.Cli, {QStringLiteral("info"), doc, QStringLiteral("--json")}, folder);
      const QJsonArray photos = QJsonDocument::fromJson(info.Out.toUtf8())
                                    .object()
                                    .value(QLatin1String("photos"))
                                    .toArray();
      if (info.Exit == 0 && photos.size() == 1)
        result.OursTurnRight = photos[0].toObject().value(QLatin1String("rotation")).toInt(-1) ==
                               RotationCodeFor(result.TrueTurn);
      else
        result.OursTurnNote = QStringLiteral("fail: info --json (exit %1)").arg(info.Exit);
    } else {
      result.OursTurnNote = rotate.Note;
    }
    if (!Step(score, QStringLiteral("set --type grayscale"),
              {QStringLiteral("set"), doc, QStringLiteral("--type"), QStringLiteral("grayscale")},
              folder))
      return;
    const QString pdf = folder + QStringLiteral("/out.pdf");
    if (!Step(score, QStringLiteral("pdf --layout pages --ocr eng"),
              {QStringLiteral("pdf"), doc, pdf, QStringLiteral("--layout"), QStringLiteral("pages"),
               QStringLiteral("--ocr"), QStringLiteral("eng")},
              folder))
      return;
    if (PdfToText.isEmpty()) {
      score.Note = QStringLiteral("skip: pdftotext is not installed (poppler-utils)");
      return;
    }
    const TRun extracted =
        Run(PdfToText, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")},
            folder);
    if (extracted.Exit != 0) {
      score.Note = QStringLiteral("fail: pdftotext (exit %1: %2)")
                       .arg(extracted.Exit)
                       .arg(extracted.FirstErrorLine());
      return;
    }
    score.Cer =
        CharacterErrorRate(text.Truth, Recognised(folder, QStringLiteral("pdf"), extracted.Out));
  }

  const TOptions& Options;
  const QString PdfToText;
};

// --- The report -----------------------------------------------------------------------------

QString TurnCell(const std::optional<int>& detected, int truth, const QString& note) {
  if (!detected)
    return note.startsWith(QLatin1String("skip")) ? QStringLiteral("skip") : QStringLiteral("none");
  return *detected == truth ? QStringLiteral("ok") : QStringLiteral("%1?").arg(*detected);
}

QString OursTurnCell(const TPageResult& r) {
  if (!r.OursTurnRight)
    return r.OursTurnNote.startsWith(QLatin1String("skip")) ? QStringLiteral("skip")
                                                            : QStringLiteral("fail");
  return *r.OursTurnRight ? QStringLiteral("ok") : QStringLiteral("wrong");
}

struct TColumnStats {
  std::vector<double> Values;
  QString Median() const {
    if (Values.empty()) return QStringLiteral("-");
    std::vector<double> v = Values;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double m = n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    return QString::number(100 * m, 'f', 2);
  }
  QString Max() const {
    if (Values.empty()) return QStringLiteral("-");
    return QString::number(100 * *std::max_element(Values.begin(), Values.end()), 'f', 2);
  }
};

void PrintReport(const std::vector<TPageResult>& results, double seconds) {
  const char* const format = "%-4s %-62s %7s %7s %8s %8s %6s %6s %6s\n";
  std::printf(format, "page", "conditions", "raw%", "flat%", "export%", "pdf%", "osd", "turn",
              "sec");
  TColumnStats raw, flat, exported, pdf;
  int osdRight = 0, oursRight = 0, oursChecked = 0;
  QStringList notes;
  for (size_t i = 0; i < results.size(); ++i) {
    const TPageResult& r = results[i];
    std::printf(
        format, QByteArray::number(qulonglong(i)).constData(), r.Conditions.toUtf8().constData(),
        Percent(r.Raw).toUtf8().constData(), Percent(r.Flat).toUtf8().constData(),
        Percent(r.Export).toUtf8().constData(), Percent(r.Pdf).toUtf8().constData(),
        TurnCell(r.DetectedTurn, r.TrueTurn, r.DetectNote).toUtf8().constData(),
        OursTurnCell(r).toUtf8().constData(), QByteArray::number(r.Seconds, 'f', 1).constData());
    const std::pair<const TScore*, TColumnStats*> columns[] = {
        {&r.Raw, &raw}, {&r.Flat, &flat}, {&r.Export, &exported}, {&r.Pdf, &pdf}};
    for (const auto& [score, stats] : columns) {
      if (score->Cer) stats->Values.push_back(*score->Cer);
      if (!score->Note.isEmpty()) notes << QStringLiteral("page %1: %2").arg(i).arg(score->Note);
    }
    if (r.DetectedTurn == r.TrueTurn) ++osdRight;
    if (r.OursTurnRight) {
      ++oursChecked;
      oursRight += *r.OursTurnRight;
    } else if (!r.OursTurnNote.isEmpty() && r.OursTurnNote != r.Pdf.Note) {
      notes << QStringLiteral("page %1: turn: %2").arg(i).arg(r.OursTurnNote);
    }
  }
  const int n = int(results.size());
  std::printf(format, "", "median", raw.Median().toUtf8().constData(),
              flat.Median().toUtf8().constData(), exported.Median().toUtf8().constData(),
              pdf.Median().toUtf8().constData(),
              QStringLiteral("%1/%2").arg(osdRight).arg(n).toUtf8().constData(),
              (oursChecked ? QStringLiteral("%1/%2").arg(oursRight).arg(oursChecked)
                           : QStringLiteral("skip"))
                  .toUtf8()
                  .constData(),
              "");
  std::printf(format, "", "max", raw.Max().toUtf8().constData(), flat.Max().toUtf8().constData(),
              exported.Max().toUtf8().constData(), pdf.Max().toUtf8().constData(), "", "", "");
  // Each note once, with the pages it was seen on: a missing command says the same for every page.
  std::vector<std::pair<QString, QStringList>> grouped;
  for (const QString& note : notes) {
    const QString page = note.section(QLatin1Char(':'), 0, 0);
    const QString what = note.section(QLatin1Char(':'), 1).trimmed();
    auto it = std::find_if(grouped.begin(), grouped.end(),
                           [&](const auto& g) { return g.first == what; });
    if (it == grouped.end())
      grouped.push_back({what, {page}});
    else if (!it->second.contains(page))
      it->second << page;
  }
  for (const auto& [what, pages] : grouped)
    std::printf("  %s: %s\n", pages.join(QStringLiteral(", ")).toUtf8().constData(),
                what.toUtf8().constData());
  if (!pdf.Values.empty()) {
    const double median = pdf.Median().toDouble(), worst = pdf.Max().toDouble();
    const bool turns = oursChecked == n && oursRight == n;
    std::printf("goal for ours (pdf): median <= 1%% %s, every page <= 3%% %s, turns 100%% %s\n",
                median <= 1.0 ? "met" : "missed", worst <= 3.0 ? "met" : "missed",
                turns ? "met" : "missed");
  }
  std::printf("%d pages in %.1f s\n", n, seconds);
  std::fflush(stdout);
}

// --- The start ------------------------------------------------------------------------------

QString FindCli(const QString& given) {
  QStringList candidates;
  if (!given.isEmpty()) return QFileInfo(given).isExecutable() ? given : QString();
  candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/tavrolin-cli");
#ifdef TAVROLIN_CLI_PATH
  candidates << QStringLiteral(TAVROLIN_CLI_PATH);
#endif
  for (const QString& c : candidates)
    if (QFileInfo(c).isExecutable()) return QFileInfo(c).absoluteFilePath();
  return {};
}

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--pages N] [--jobs N] [--cli PATH] [--keep DIR]\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("OMP_THREAD_LIMIT") != "1") {
    setenv("OMP_THREAD_LIMIT", "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("bench_ocr: cannot start itself again with OMP_THREAD_LIMIT=1");
    return 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  TOptions options;
  QString cliGiven;
  const QStringList args = app.arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    const bool hasValue = i + 1 < args.size();
    bool ok = true;
    if (a == QLatin1String("--pages") && hasValue) {
      options.Pages = args[++i].toInt(&ok);
      ok = ok && options.Pages >= 1;
    } else if (a == QLatin1String("--jobs") && hasValue) {
      options.Jobs = args[++i].toInt(&ok);
      ok = ok && options.Jobs >= 1;
    } else if (a == QLatin1String("--cli") && hasValue) {
      cliGiven = args[++i];
    } else if (a == QLatin1String("--keep") && hasValue) {
      options.Keep = QFileInfo(args[++i]).absoluteFilePath();
    } else {
      ok = false;
    }
    if (!ok) return Usage(argv[0]);
  }
  options.Cli = FindCli(cliGiven);
  if (!cliGiven.isEmpty() && options.Cli.isEmpty()) {
    std::fprintf(stderr, "%s: %s is not an executable file\n", argv[0], qPrintable(cliGiven));
    return 2;
  }
  if (InstalledOcrLanguages().indexOf(QStringLiteral("eng")) < 0) {
    std::fprintf(stderr, "%s: Tesseract's English data is not installed (tesseract-ocr-eng)\n",
                 argv[0]);
    return 1;
  }
  std::fprintf(stderr, "tavrolin-cli: %s\n",
               options.Cli.isEmpty() ? "none found" : qPrintable(options.Cli));

  const TPageRunner runner(options, QStandardPaths::findExecutable(QStringLiteral("pdftotext")));
  std::vector<TPageResult> results(size_t(options.Pages));
  std::atomic<int> next{0};
  QElapsedTimer timer;
  timer.start();
  auto work = [&] {
    for (int i; (i = next++) < options.Pages;) {
      try {
        results[size_t(i)] = runner.Page(i);
      } catch (const std::exception& e) {
        results[size_t(i)].Raw.Note = QStringLiteral("fail: ") + QString::fromUtf8(e.what());
      }
      std::fprintf(stderr, "page %d done in %.1f s\n", i, results[size_t(i)].Seconds);
    }
  };
  std::vector<std::thread> workers;
  for (int j = 0; j < std::min(options.Jobs, options.Pages); ++j) workers.emplace_back(work);
  for (std::thread& t : workers) t.join();
  PrintReport(results, timer.elapsed() / 1000.0);
  return 0;
}
