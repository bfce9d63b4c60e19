/*
 * Free helpers that the setup pages share: one finds the setup manager behind an action, one fills
 * product placeholders into a text, and the rest give labels and layouts a common look. They keep
 * no state between calls. The heading label gets its wrapping from the same helper that other
 * labels can use.
 */
#include "stppage.h"

#include "kivmessage.h"
#include "tkivdomfilter.h"
#include "tkivpluginaction.h"
#include "tkivxmlnode.h"
#include "tstpmanager.h"

#include <QLabel>
#include <QLayout>
#include <QRegularExpression>

TStpManager *stpSetupManager(TKivPluginAction *action)
{
    // The cast also gives null when the registered object is of another class.
    return action ? qobject_cast<TStpManager *>(action->object(QStringLiteral("SetupManager"))) : nullptr;
}

QString stpProductText(const QString &text, TStpManager *manager)
{
    static const QRegularExpression pattern(QStringLiteral("\\{(product|version|variant)\\}"));
    QString result;
    int position = 0;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Matches run over the original text, so an inserted value is not searched again here;
        // position marks where uncopied text starts.
        result += text.midRef(position, match.capturedStart() - position);
        position = match.capturedEnd();
        const QString name = match.captured(1);
        QString value;
        if (manager) {
            value = kivSubstituteInstance(name, manager, false);
            TKivXmlNode *config = manager->configuration();
            if (value.isEmpty() && config)
                value = config->child(name, TKivDomFilter::null(), 0)->data().trimmed();
        }
        if (!value.isEmpty()) {
            result += value;
            continue;
        }
        // Left out: the blank before it goes when a blank, a punctuation
        // mark or the end follows; else the blank after it goes.
        const QChar next = position < text.size() ? text.at(position) : QChar();
        // With no version, "Setup {version} now" has "Setup " in result and a blank next, giving
        // "Setup now"; "{version} now" has an empty result, so the following blank is skipped.
        if (result.endsWith(QLatin1Char(' '))) {
            if (next.isNull() || next == QLatin1Char(' ') || next.isPunct())
                result.chop(1);
        } else if (next == QLatin1Char(' ')) {
            ++position;
        }
    }
    result += text.midRef(position);
    return result;
}

void stpSetWrappedText(QLabel *label, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    QSizePolicy policy(horizontal, vertical);
    // A new policy has this flag off, so setting it unchanged would clear the label's own.
    policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
    label->setSizePolicy(policy);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
}

QLabel *stpHeadLabel(QWidget *parent, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    QLabel *head = new QLabel(parent);
    head->setObjectName(QStringLiteral("fpHead"));
    stpSetWrappedText(head, horizontal, vertical);
    return head;
}

void stpSetPageLayout(QLayout *layout, const QString &name)
{
    layout->setObjectName(name);
    // Without explicit values the widget style's defaults would apply.
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
}
