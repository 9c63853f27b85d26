/*
 * Shows a series of codes one at a time in a modal dialog, each as a picture beside its text. The
 * dialog's state is a single index: Previous and Next change it through one lambda, which redraws
 * the picture, number, text and button states together. The picture is scaled for each code
 * separately, so codes of different widths come out at similar sizes.
 */
#include "desktop/qt/QtPhoneCodeBox.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The side of the whole picture the module size aims at, in pixels.
constexpr int pictureSide = 560;
// The floor wins for very wide codes: at width 200 the division gives 560 / 208 = 2, so 3 is used
// and the picture grows to 624 pixels, past the side aimed at.
constexpr int minModuleSize = 3;
} // namespace

QImage QtPhoneCodeBox::picture(const PhoneCode &code, int moduleSize)
{
    const int side = code.width + 2 * quietZone;
    QImage modules(side, side, QImage::Format_RGB32);
    modules.fill(Qt::white);
    for (int y = 0; y < code.width; ++y) {
        for (int x = 0; x < code.width; ++x) {
            if (code.isDark(x, y))
                modules.setPixel(x + quietZone, y + quietZone, qRgb(0, 0, 0));
        }
    }
    // Drawn at one pixel per module, then enlarged by a whole factor without smoothing, which
    // keeps module edges sharp instead of blending them into grey.
    return modules.scaled(side * moduleSize, side * moduleSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

int QtPhoneCodeBox::moduleSizeFor(const PhoneCode &code)
{
    // Integer division keeps the picture within the side aimed at unless the minimum applies:
    // width 21 makes 29 modules with the quiet zone, 560 / 29 = 19, and the picture is 551 pixels
    // wide.
    return std::max(minModuleSize, pictureSide / (code.width + 2 * quietZone));
}

void QtPhoneCodeBox::show(const std::vector<PhoneCode> &codes, const QString &wholeText, const QString &title)
{
    // showCode(0) below reads the first code, so an empty list must leave here.
    if (codes.empty())
        return;
    QDialog dialog(window_.data());
    dialog.setObjectName(QStringLiteral("phoneCodeDialog"));
    dialog.setWindowTitle(title);

    auto *codePicture = new QLabel;
    codePicture->setObjectName(QStringLiteral("codePicture"));
    codePicture->setAlignment(Qt::AlignCenter);
    auto *number = new QLabel;
    number->setObjectName(QStringLiteral("codeNumber"));
    number->setAlignment(Qt::AlignCenter);
    auto *text = new QPlainTextEdit;
    text->setObjectName(QStringLiteral("codeText"));
    text->setReadOnly(true);
    text->setMinimumWidth(260);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Buttons with the action role do not close the dialog; only Close reaches reject().
    QPushButton *previous = buttons->addButton(QStringLiteral("&Previous"), QDialogButtonBox::ActionRole);
    previous->setObjectName(QStringLiteral("previousCode"));
    QPushButton *next = buttons->addButton(QStringLiteral("&Next"), QDialogButtonBox::ActionRole);
    next->setObjectName(QStringLiteral("nextCode"));
    QPushButton *copy = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyText"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto *codeSide = new QVBoxLayout;
    codeSide->addWidget(codePicture, 1);
    codeSide->addWidget(number);
    auto *content = new QHBoxLayout;
    content->addLayout(codeSide, 1);
    content->addWidget(text);
    // Installing this layout on the dialog makes the dialog the parent of the widgets created
    // above, which are then deleted with it.
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Point your phone's camera at the code.")));
    layout->addLayout(content, 1);
    layout->addWidget(buttons);

    const int count = static_cast<int>(codes.size());
    int shown = 0;
    // The lambdas capture locals by reference, which holds because exec() returns before those
    // locals go out of scope.
    const auto showCode = [&](int index) {
        shown = index;
        const PhoneCode &code = codes[static_cast<std::size_t>(index)];
        codePicture->setPixmap(QPixmap::fromImage(picture(code, moduleSizeFor(code))));
        number->setText(QStringLiteral("%1 of %2").arg(index + 1).arg(count));
        number->setVisible(count > 1);
        text->setPlainText(code.text);
        previous->setEnabled(index > 0);
        next->setEnabled(index + 1 < count);
    };
    previous->setVisible(count > 1);
    next->setVisible(count > 1);
    QObject::connect(previous, &QPushButton::clicked, &dialog, [&] { showCode(std::max(0, shown - 1)); });
    QObject::connect(next, &QPushButton::clicked, &dialog, [&] { showCode(std::min(count - 1, shown + 1)); });
    // Copies the whole text, not just the part belonging to the code on view.
    QObject::connect(copy, &QPushButton::clicked, &dialog, [&] { QApplication::clipboard()->setText(wholeText); });
    showCode(0);
    dialog.exec();
}
