/*
 * Turns conversation blocks into string-keyed maps, the row shape the page's block list holds. A
 * block gets its id first, then a visitor picks the overload for the block's variant alternative
 * and adds a "kind" and the keys that go with it. Wording comes from BlockRowText and the time and
 * glyph helpers; the code here picks, converts and flattens. A Worked block sends its inner blocks
 * back through the same path, so rows can nest. Nothing is kept between calls: a row depends on
 * the block and on the context's folder, home and current time. Calls of a helper take a separate,
 * shorter path.
 */
#include "UI/Conversation/ConversationRows.hpp"

#include "Conversation/Prose/ConversationTime.hpp"
#include "Conversation/Prose/ToolGlyph.hpp"
#include "UI/Conversation/BlockRowText.hpp"

namespace brimlatch::conversation::ConversationRows {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The length is passed on because a view need not end in a null byte. With both overloads present,
// a bare string literal is ambiguous, so callers pass a std::string or a view.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Pending leaves the switch and shares the final return with any value outside the enum. Without a
// default label, a compiler that checks switches can point out a newly added status.
QString statusName(TaskPlan::Status status) {
    switch (status) {
        case TaskPlan::Status::completed:
            return QStringLiteral("completed");
        case TaskPlan::Status::inProgress:
            return QStringLiteral("inProgress");
        case TaskPlan::Status::pending:
            break;
    }
    return QStringLiteral("pending");
}

QString stateName(Helper::State state) {
    switch (state) {
        case Helper::State::done:
            return QStringLiteral("done");
        case Helper::State::failed:
            return QStringLiteral("failed");
        case Helper::State::running:
            break;
    }
    return QStringLiteral("running");
}

// Builds the row of one tool call inside a Work block. The keys are set whatever the outcome or
// detail turns out to be, so a reader finds an empty value rather than a missing key. The caller
// supplies the id, since the call alone does not know its place in the run.
QVariantMap callRow(const ToolCall& call, const QString& rowID) {
    QVariantMap row;
    row["kind"] = QStringLiteral("call");
    row["id"] = rowID;
    row["glyph"] = q(ToolGlyph::symbol(call.kind));
    row["verb"] = q(BlockRowText::toolVerb(call));
    auto target = BlockRowText::toolTarget(call);
    row["target"] = oneLine(target.text);
    row["targetIsCode"] = target.isCode;
    row["tooltip"] = q(BlockRowText::toolTooltip(call));
    row["hasDetail"] = BlockRowText::hasDetail(call);
    row["showsCounts"] = BlockRowText::showsLineCounts(call);
    // An unknown count becomes 0 here, so the number alone cannot tell "none" from "not known";
    // "showsCounts" carries the decision to show it. The cast names an integer type QVariant takes
    // directly.
    row["added"] = qint64(call.added.value_or(0));
    row["removed"] = qint64(call.removed.value_or(0));
    auto outcome = BlockRowText::outcome(call);
    // Kinds other than check and failed give an empty string, while the outcome's text is passed
    // on below in either case.
    row["outcome"] = outcome.kind == BlockRowText::Outcome::Kind::check ? QStringLiteral("check")
                     : outcome.kind == BlockRowText::Outcome::Kind::failed
                         ? QStringLiteral("failed")
                         : QString();
    row["outcomeText"] = q(outcome.text);
    auto detail = BlockRowText::detail(call);
    // Says which of the keys below to read: "code" goes with language and code, "parameters" with
    // the key and value list, and an empty string means neither.
    row["detailKind"] = detail.kind == BlockRowText::Detail::Kind::code ? QStringLiteral("code")
                        : detail.kind == BlockRowText::Detail::Kind::parameters
                            ? QStringLiteral("parameters")
                            : QString();
    row["language"] = q(detail.language);
    row["code"] = q(detail.code);
    QVariantList parameters;
    for (const ToolParameter& parameter : detail.parameters)
        parameters.append(QVariantMap{{"key", q(parameter.key)}, {"value", q(parameter.value)}});
    row["parameters"] = parameters;
    return row;
}

QVariantMap blockRow(const ConversationBlock& block, const RowContext& context);

// The visitor for one block: each overload fills the row for one alternative. std::visit needs an
// overload for each alternative, so a new block type without one does not compile. The context is
// held by reference and must outlive the visit. No overload writes "id", which is set before the
// visit.
struct Rower {
    const RowContext& context;
    QVariantMap row;

    void operator()(const ConversationBlock::SessionStart& start) {
        row["kind"] = QStringLiteral("sessionStart");
        row["text"] = q(BlockRowText::sessionStartText(start.at, context.cwd, context.now));
    }
    void operator()(const ConversationBlock::TurnTime& time) {
        row["kind"] = QStringLiteral("turnTime");
        row["text"] = q(ConversationTime::dayAndTime(time.at, context.now));
    }
    void operator()(const ConversationBlock::Prompt& prompt) {
        row["kind"] = QStringLiteral("prompt");
        row["text"] = q(prompt.text);
        row["queued"] = prompt.queued;
    }
    void operator()(const ConversationBlock::Prose& prose) {
        row["kind"] = QStringLiteral("prose");
        row["text"] = q(prose.text);
    }
    void operator()(const ConversationBlock::PlanText& plan) {
        row["kind"] = QStringLiteral("planText");
        row["text"] = q(plan.text);
    }
    void operator()(const ConversationBlock::Thinking& thinking) {
        row["kind"] = QStringLiteral("thinking");
        row["label"] = q(BlockRowText::thinkingLabel(thinking.duration));
        // Kept apart from the text because a missing text and an empty one both arrive as "".
        row["hasText"] = thinking.text.has_value();
        row["text"] = q(thinking.text.value_or(""));
    }
    void operator()(const ConversationBlock::Work& work) {
        row["kind"] = QStringLiteral("work");
        row["glyph"] = q(ToolGlyph::symbol(work.run.leadingKind()));
        row["foldText"] = q(BlockRowText::runFoldText(work.run));
        QVariantList steps;
        for (std::size_t i = 0; i < work.run.steps.size(); ++i) {
            const auto& step = work.run.steps[i];
            if (const auto* call = std::get_if<WorkRun::Call>(&step)) {
                // The id is made from the block's id and the step's index in the whole run,
                // thinking steps included: in a run of thinking, call, the call gets index 1.
                // Appending steps leaves earlier ids alone; inserting one before them would shift
                // them.
                steps.append(callRow(call->call, q(BlockRowText::stepID(work.id, i))));
            } else {
                // Taken as the only other alternative; std::get throws if a step holds anything
                // else.
                const auto& thinking = std::get<WorkRun::Thinking>(step);
                steps.append(
                    QVariantMap{{"kind", QStringLiteral("thinking")},
                                {"label", q(BlockRowText::thinkingLabel(thinking.duration))}});
            }
        }
        row["steps"] = steps;
    }
    void operator()(const ConversationBlock::Plan& plan) {
        row["kind"] = QStringLiteral("plan");
        auto steps = plan.plan.steps();
        // Counted while the steps are listed, so the two texts that use it must come after the
        // loop. Steps completed, inProgress and pending give done = 1 of 3.
        std::int64_t done = 0;
        QVariantList list;
        for (const TaskPlan::Step& step : steps) {
            if (step.status == TaskPlan::Status::completed)
                ++done;
            list.append(QVariantMap{{"text", q(BlockRowText::planStepText(step))},
                                    {"status", statusName(step.status)},
                                    {"mark", q(BlockRowText::planMark(step.status))}});
        }
        row["steps"] = list;
        row["countText"] = q(BlockRowText::planCount(done, std::int64_t(steps.size())));
        row["label"] = q(BlockRowText::planLabel(done, std::int64_t(steps.size())));
        row["live"] = plan.live;
    }
    void operator()(const ConversationBlock::Helpers& helpers) {
        row["kind"] = QStringLiteral("helpers");
        QVariantList list;
        for (const Helper& helper : helpers.helpers) {
            auto secondary = BlockRowText::helperSecondary(helper);
            // The plus in "activityKey" tells an empty activity from none: a running helper gives
            // "running|" without an activity, "running|+" with an empty one and "running|+abc"
            // with "abc". The row id joins the block's id and the helper's.
            list.append(QVariantMap{
                {"rowId", q(BlockRowText::helperRowID(helpers.id, helper.id))},
                {"helperId", q(helper.id)},
                {"job", oneLine(helper.job)},
                {"secondary", oneLine(secondary.value_or(""))},
                {"duration",
                 helper.duration ? q(BlockRowText::shortDuration(*helper.duration)) : QString()},
                {"state", stateName(helper.state)},
                // What reloads an open row's steps when it changes.
                {"activityKey", stateName(helper.state) + "|" +
                                    (helper.activity ? "+" + q(*helper.activity) : QString())}});
        }
        row["helpers"] = list;
    }
    void operator()(const ConversationBlock::Worked& worked) {
        row["kind"] = QStringLiteral("worked");
        row["line"] = q(BlockRowText::workedLine(worked.summary));
        // Recurses with the same context, so inner rows have the same shape and the same notion of
        // now as the outer ones.
        row["inner"] = rows(worked.inner, context);
    }
    void operator()(const ConversationBlock::FilesChanged& files) {
        row["kind"] = QStringLiteral("filesChanged");
        row["header"] = q(BlockRowText::filesHeader(files.files.size()));
        row["time"] = files.at ? q(ConversationTime::clock(*files.at)) : QString();
        QVariantList list;
        for (const FileChange& file : files.files) {
            // The full path stays beside the shortened one, which depends on the context's folder
            // and home and has its line breaks flattened.
            list.append(QVariantMap{
                {"path", q(file.path)},
                {"shown", oneLine(BlockRowText::displayPath(file.path, context.cwd, context.home))},
                {"added", qint64(file.added)},
                {"removed", qint64(file.removed)}});
        }
        row["files"] = list;
    }
    void operator()(const ConversationBlock::Divider& divider) {
        row["kind"] = QStringLiteral("divider");
        // Both wordings, closed and open, are made up front, so the view can switch between them
        // without asking for a new row.
        row["text"] = q(BlockRowText::dividerText(divider.kind, false, context.now));
        row["openText"] = q(BlockRowText::dividerText(divider.kind, true, context.now));
        // Null for a divider of another kind, so both lines below test it before reading the
        // summary.
        const auto* compacted =
            std::get_if<ConversationBlock::DividerKind::Compacted>(&divider.kind.value);
        row["hasSummary"] = compacted && compacted->summary.has_value();
        row["summary"] = compacted ? q(compacted->summary.value_or("")) : QString();
    }
    void operator()(const ConversationBlock::Failed& failed) {
        row["kind"] = QStringLiteral("failed");
        row["text"] = q(BlockRowText::failureText(failed.text));
    }
    void operator()(const ConversationBlock::Live& live) {
        row["kind"] = QStringLiteral("live");
        row["headline"] = oneLine(BlockRowText::liveHeadline(live.call));
        auto command = BlockRowText::liveCommand(live.call);
        // Handed on without oneLine, unlike the headline, so line breaks in the command survive.
        row["command"] = command ? q(*command) : QString();
        row["hasSince"] = live.since.has_value();
        // 0.0 is also a real moment, the reference date itself, so "hasSince" must be read before
        // this value.
        row["since"] = live.since ? live.since->secondsSinceReferenceDate : 0.0;
    }
};

QVariantMap blockRow(const ConversationBlock& block, const RowContext& context) {
    Rower rower{context, {}};
    rower.row["id"] = q(block.id());
    // The visitor goes in as an lvalue, so the overloads write into this very object and its row
    // can be returned afterwards. The "id" set above is what ConversationBlockList keys its rows
    // on.
    std::visit(rower, block.value);
    return rower.row;
}

}  // namespace

QVariantMap row(const ConversationBlock& block, const RowContext& context) {
    return blockRow(block, context);
}

// Keeps the order and does not look for repeated ids; ConversationBlockList::apply drops the later
// ones.
QVariantList rows(const std::vector<ConversationBlock>& blocks, const RowContext& context) {
    QVariantList list;
    list.reserve(qsizetype(blocks.size()));
    for (const ConversationBlock& block : blocks)
        list.append(blockRow(block, context));
    return list;
}

QVariantList helperCallRows(const std::vector<ToolCall>& calls) {
    QVariantList list;
    // Only the last shownHelperCalls calls are listed. The comparison comes first because the
    // sizes are unsigned and a plain subtraction would wrap for a short list. If the limit were 5,
    // 8 calls would start at index 3 and 4 calls at index 0.
    std::size_t first = calls.size() > BlockRowText::shownHelperCalls
                            ? calls.size() - BlockRowText::shownHelperCalls
                            : 0;
    for (std::size_t i = first; i < calls.size(); ++i) {
        const ToolCall& call = calls[i];
        // The verb depends on whether the result is in. "countsKnown" needs both counts; when it
        // is false, a 0 below may stand for a missing one.
        list.append(QVariantMap{{"glyph", q(ToolGlyph::symbol(call.kind))},
                                {"verb", q(call.verb(call.result.has_value()))},
                                {"target", oneLine(call.target)},
                                {"hasResult", call.result.has_value()},
                                {"countsKnown", call.added.has_value() && call.removed.has_value()},
                                {"added", qint64(call.added.value_or(0))},
                                {"removed", qint64(call.removed.value_or(0))}});
    }
    return list;
}

// Swaps each break for one space and neither trims nor merges, so the length stays the same:
// "a\r\nb" becomes "a", two spaces, "b".
QString oneLine(const std::string& text) {
    QString line = QString::fromStdString(text);
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

}  // namespace brimlatch::conversation::ConversationRows
