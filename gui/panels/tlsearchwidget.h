#ifndef TAVELIN_TLSEARCHWIDGET_H
#define TAVELIN_TLSEARCHWIDGET_H

#include "search/searchoptions.h"

#include <QFrame>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TLFilterColor;
class TLFilterImages;
class TLFilterSketch;

// The search panel of the "Image Search" dock: where to search (hard disk, Yahoo,
// flickr), a keyword or file name, four file filters and the visual filter on three
// tabs (example images, a sketch, colours). "Search Images" and Return in the keyword
// field pack it all into one searchOptions record and emit it; the panel itself
// checks nothing.
class TLSearchWidget : public QFrame {
    Q_OBJECT
public:
    static constexpr int m_PanelWidth = 230;

    explicit TLSearchWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    TLSearchWidget(const QString& title, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The "Samples" page's background: the canvas colour.
    void setExImgBackgroundColor(const QColor& c);

    TLFilterImages* filterImages() const { return m_pFilterImages; }
    TLFilterSketch* filterSketch() const { return m_pFilterSketch; }
    TLFilterColor* filterColor() const { return m_pFilterColor; }

signals:
    // Emitted synchronously; the record lives on the panel's stack.
    void search(searchOptions& options);

public slots:
    void openExampleImages();

private slots:
    void searchSourceChanged(int source);
    void searchClicked();
    void clearFilter();
    void clearVFilter();

private:
    void init();
    QPushButton* clearButton(const QString& name);
    QComboBox* filterCombo(const char* name, const QString& accessibleName, const QStringList& items);

    QString m_strTitle;
    QComboBox* m_pSource = nullptr;
    QLabel* m_pKeywordLabel = nullptr;
    QLineEdit* m_pKeyword = nullptr;
    QComboBox* m_pFileType = nullptr;
    QComboBox* m_pSize = nullptr;
    QComboBox* m_pColors = nullptr;
    QComboBox* m_pOrientation = nullptr;
    QComboBox* m_pRating = nullptr;
    QTabWidget* m_pVisualFilter = nullptr;
    TLFilterImages* m_pFilterImages = nullptr;
    TLFilterSketch* m_pFilterSketch = nullptr;
    TLFilterColor* m_pFilterColor = nullptr;
};

#endif
