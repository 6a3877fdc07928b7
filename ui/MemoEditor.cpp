/*
 * A modal dialog for editing one collection item: a caption with a picture picked from the
 * collection pictures, a link that can be opened, and free notes. Clear empties the fields and
 * refills the picker, SetPicture selects an entry, and Store copies the values back into a
 * TLibColItem. The window placement is read from the settings store when the dialog is shown and
 * written back in done, which every way of closing it passes through.
 */
#include "ui/DialogPlacement.h"
#include "ui/MemoEditor.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/LibClasses.h"
#include "base/RegUtils.h"
#include "state/Settings.h"
#include "ui/Pictures.h"
#include "ui/Text.h"

namespace tw {

namespace {


}  // namespace

// The settings store is held by reference, so it must outlive the dialog.
TfrmMemo::TfrmMemo(TRegStore& settings, QWidget* parent) : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("frmMemo"));
  setWindowTitle(QStringLiteral("Memo"));
  setModal(true);

  edCaption = new QLineEdit(this);
  edCaption->setObjectName(QStringLiteral("edCaption"));
  cbpic = new QComboBox(this);
  cbpic->setObjectName(QStringLiteral("cbpic"));
  // The picker widens to fit the longest picture caption it holds.
  cbpic->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  auto* captionRow = new QHBoxLayout;
  captionRow->addWidget(edCaption, 1);
  captionRow->addWidget(cbpic);

  ed_url = new QLineEdit(this);
  ed_url->setObjectName(QStringLiteral("ed_url"));
  tbStart = new QToolButton(this);
  tbStart->setObjectName(QStringLiteral("tbStart"));
  tbStart->setToolTip(QStringLiteral("Start (F4)"));
  tbStart->setIcon(QIcon::fromTheme(QStringLiteral("go-jump"), style()->standardIcon(QStyle::SP_ArrowRight)));
  // The hint names F4; the key does what it says.
  tbStart->setShortcut(QKeySequence(Qt::Key_F4));
  connect(tbStart, &QToolButton::clicked, this, [this] { OpenLink(); });
  auto* urlRow = new QHBoxLayout;
  urlRow->addWidget(ed_url, 1);
  urlRow->addWidget(tbStart);

  memo = new QPlainTextEdit(this);
  memo->setObjectName(QStringLiteral("memo"));
  // Notes keep their own line breaks; long lines scroll sideways instead of wrapping.
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto* form = new QFormLayout;
  auto* captionLabel = new QLabel(QStringLiteral("&Caption:"), this);
  captionLabel->setBuddy(edCaption);
  form->addRow(captionLabel, captionRow);
  form->addRow(new QLabel(QStringLiteral("URL:"), this), urlRow);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btnOK"));
  // As the default button, OK takes Enter from the line edits; in the notes box Enter still starts
  // a new line.
  ok->setDefault(true);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(new QLabel(QStringLiteral("Notes:"), this));
  layout->addWidget(memo, 1);
  layout->addWidget(buttons);
  resize(420, 320);
}

void TfrmMemo::Clear(const TPictures& pictures) {
  edCaption->clear();
  ed_url->clear();
  memo->clear();
  cbpic->clear();
  // Entries are added in collection order, so a picker index is the same number as the picture's
  // index in TPictures.
  for (int i = 0; i < pictures.CollectionCount(); ++i) cbpic->addItem(pictures.Collection(i), QString());
  // Index -1 leaves nothing picked, so Store writes -1 unless a picture is chosen or set.
  cbpic->setCurrentIndex(-1);
}

// With three pictures offered, SetPicture(2) selects the third, while SetPicture(3) or
// SetPicture(-5) clears the choice to -1.
void TfrmMemo::SetPicture(int index) { cbpic->setCurrentIndex(index >= 0 && index < cbpic->count() ? index : -1); }

void TfrmMemo::Store(TLibColItem& item) const {
  item.Caption = S(edCaption->text());
  item.Url = S(ed_url->text());
  item.Memo = S(memo->toPlainText());
  // This is the picker row, which equals the collection picture index, or -1 when nothing is
  // picked.
  item.ImageIndex = cbpic->currentIndex();
}

void TfrmMemo::OpenLink() {
  // Opened by the desktop; a link that cannot be opened fails silently.
  const QString link = ed_url->text().trimmed();
  // fromUserInput accepts input without a scheme, so a bare host name or a local path still opens.
  if (!link.isEmpty()) QDesktopServices::openUrl(QUrl::fromUserInput(link));
}

void TfrmMemo::showEvent(QShowEvent* event) {
  // Placement is restored before the base class shows the window, so the dialog appears where it
  // was last left.
  RestoreDialogPlacement(*this, settings_);
  QDialog::showEvent(event);
}

void TfrmMemo::done(int result) {
  // accept, reject and closing the window all end here, so the placement is saved however the
  // dialog closes.
  SaveDialogPlacement(*this, settings_);
  QDialog::done(result);
}

}  // namespace tw
