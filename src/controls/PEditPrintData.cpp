/*
 * Turns a text field into print items: none when printing is off or a numeric zero is suppressed,
 * one for a single-line field, and one per line for a wrapped field. BuildLines splits the prefix,
 * text and suffix into FLines by measured width, either at word separators or character by
 * character. GetPrintItem reads those lines, so a wrapped field's items come from the last
 * GetPrintItemCount or BuildLines call. Each later line is moved by the line pitch and
 * PrintXOffSet, and phone-style store flags pass the text through BlankPhoneQuotes.
 */
#include "PEditPrintData.h"

#include "PEditDesigned.h"
#include "PrintItem.h"

#include <stdexcept>

// A process-wide switch that BlankPhoneQuotes reads on every call; nothing in this file changes
// it.
bool BoMaskPhoneSymbols = false;

QString BlankPhoneQuotes(const QString &text)
{
    if (!BoMaskPhoneSymbols)
        return text;
    QString result = text;
    // Each matching character becomes a space in place, so the length is kept: "a,b" gives "a b".
    for (QChar &c : result)
        if (c == u'\'' || c == u',' || c == u'"' || c == u'\u2018' || c == u'\u201D')
            c = u' ';
    return result;
}

int TPEditPrintData::GetPrintItemCount()
{
    if (!FControl->BoPrint)
        return 0;
    const TJvValidateEditDisplayFormat format = FControl->DisplayFormat();
    // Only the decimal, currency and integer formats count as numeric here, so a text-format field
    // holding "0" still prints.
    const bool numeric = format == dfDecimal || format == dfCurrency || format == dfInteger;
    // AsFloat is compared with exact zero, so a value of 0.001 still prints.
    if (numeric && !FControl->BoPrintZero && FControl->AsFloat() == 0)
        return 0;
    if (!FControl->AutoWrapble)
        return 1;
    // The count is the number of lines just built, so an empty or all-blank text gives 0 items.
    BuildLines(nullptr);
    return int(FLines.size());
}

QStringList TPEditPrintData::SplitWords(const QString &text)
{
    // A separator ends its word and stays at the word's end: "ab cd" splits into "ab " and "cd".
    static const QString Separators = QStringLiteral(" \r\n\uFF0C");
    QStringList words;
    QString word;
    for (const QChar c : text) {
        word += c;
        if (Separators.contains(c)) {
            words.append(word);
            word.clear();
        }
    }
    if (!word.trimmed().isEmpty())
        words.append(word);
    // Drops pieces made only of separators, such as those from doubled spaces: "a  b" gives "a "
    // and "b", and the lone " " is removed.
    words.removeIf([](const QString &w) { return w.trimmed().isEmpty(); });
    return words;
}

void TPEditPrintData::BuildLines(const TControlCanvas *canvas)
{
    const TControlCanvas &measure = canvas ? *canvas : FControl->Canvas();
    const QString text = FControl->StarStr + FControl->Text() + FControl->EndStr;
    const int width = FControl->width();
    FLines.clear();
    QString line;
    if (FControl->EnWrapble) {
        for (const QString &word : SplitWords(text)) {
            // The line is measured with the next word added; when that is too wide, the line so
            // far is stored and the word starts the next line.
            if (measure.TextWidth(line + word) > width) {
                FLines.append(line);
                line.clear();
            }
            line += word + QLatin1Char(' ');
        }
    } else {
        // The width is tested before the character is appended, so a full line overruns the
        // limit by its last character, as stored templates were laid out.
        for (const QChar c : text) {
            // Lines after the first may run wider by the size of PrintXOffSet, the shift
            // GetPrintItem gives them: a width of 100 and an offset of -8 allow 108.
            const int limit = width + (FLines.isEmpty() ? 0 : qAbs(FControl->PrintXOffSet));
            if (measure.TextWidth(line) > limit) {
                FLines.append(line);
                line.clear();
            }
            line += c;
        }
    }
    if (!line.trimmed().isEmpty())
        FLines.append(line);
}

QString TPEditPrintData::GetLine(int index) const
{
    if (index < 0 || index >= FLines.size())
        throw std::out_of_range("list index out of bounds");
    return FLines.at(index);
}

PrintItem TPEditPrintData::GetPrintItem(int index)
{
    if (!FControl->BoPrint)
        return PrintItem();
    // Only a wrapped field reads FLines; a single-line field prints its whole prefix, text and
    // suffix as one item.
    QString text = FControl->AutoWrapble ? GetLine(index) : FControl->StarStr + FControl->Text() + FControl->EndStr;
    IQELVDesign *design = FControl->GetDesign();
    if (IQELVDBStore *store = Supports<IQELVDBStore>(design)) {
        const int flag = store->GetDbStoreFlag();
        if (flag == 6 || flag == 7 || flag == 14)
            text = BlankPhoneQuotes(text);
    }
    TPrintItemRecipe recipe;
    // The item is sized from the text's print byte size before SetPrintItemText fills it.
    recipe.DataSize = int(PrintTextByteSize(text));
    PrintItem item = NewControlPrintItem(FControl, design, recipe);
    TRect rect = item.Rect();
    TRect unrotated = item.UnrotatedRect();
    if (FControl->AutoWrapble) {
        const int d = (FControl->LineSapce + FControl->height()) * index + FControl->AutoWrapblePrintYOffSet;
        // Rotation values from 900 to 1799 give 1 here; in both branches d moves only the rect,
        // not the unrotated rect.
        if (item.Rotation() / 900 == 1) {
            // Text turned by 90 degrees: the lines step sideways.
            rect = GetRotatedPrintRect(FControl, false, 0, 0);
            rect.Left += d;
            rect.Right += d;
        } else {
            rect.Top += d;
            rect.Bottom += d;
        }
        if (index > 0)
            item.SetLineIndex(qMin(index, 255));
    }
    if (index > 0) {
        // Only an index above 0 shifts, and that happens just for wrapped lines, because a
        // single-line field has one item.
        rect.Left += FControl->PrintXOffSet;
        rect.Right += FControl->PrintXOffSet;
        unrotated.Left += FControl->PrintXOffSet;
        unrotated.Right += FControl->PrintXOffSet;
    }
    item.SetRect(rect);
    item.SetUnrotatedRect(unrotated);
    SetPrintItemText(item, text);
    return item;
}
