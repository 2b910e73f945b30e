/*
 * Lays out the rename form and hands back what was entered; it renames nothing itself. The caller
 * runs the dialog and, once it is accepted, reads name() and keepExtension().
 */
#include "panels/renamedialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

renameDialog::renameDialog(const QString& fileName, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Rename"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_pName = new QLineEdit(fileName, this);
    m_pName->setAccessibleName(tr("New name"));
    auto* label = new QLabel(tr("&New name:"), this);
    label->setBuddy(m_pName);
    form->addRow(label, m_pName);
    layout->addLayout(form);
    m_pKeep = new QCheckBox(tr("&Keep the extension"), this);
    m_pKeep->setChecked(true);
    layout->addWidget(m_pKeep);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The stem selected, so that typing replaces it and the extension stays.
    const QString suffix = QFileInfo(fileName).suffix();
    // "photo.jpg" has 9 characters and a suffix of 3, so 9 - 3 - 1 = 5 are selected. Only the last
    // suffix counts: "a.tar.gz" selects "a.tar". Without a suffix the whole name is selected.
    m_pName->setSelection(0, suffix.isEmpty() ? int(fileName.size()) : int(fileName.size() - suffix.size() - 1));
    m_pName->setFocus();
    setMinimumWidth(360);
}

// The text as typed, neither trimmed nor checked, so it can be empty.
QString renameDialog::name() const
{
    return m_pName->text();
}

bool renameDialog::keepExtension() const
{
    return m_pKeep->isChecked();
}
