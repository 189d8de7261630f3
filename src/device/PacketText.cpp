/*
 * Turns a decoded packet into its line of text by visiting the variant: TextOf holds one overload
 * per packet kind, and std::visit needs a match for each alternative, so a new kind must get its
 * overload here.
 */
#include "device/PacketText.h"

#include "core/NumberText.h"

namespace corvane {

namespace {

struct TextOf {
    QString operator()(const TimePacket& p) const
    {
        return QStringLiteral("time unit=") + numberText(p.unit) + QStringLiteral(" caption=") + p.caption;
    }
    QString operator()(const ReadingPacket& p) const
    {
        return QStringLiteral("reading unit=") + numberText(p.unit) + QStringLiteral(" total=") +
               numberText(p.total) + QStringLiteral(" samples=") + numberText(p.samples);
    }
    QString operator()(const RejectedPacket& p) const
    {
        return QStringLiteral("rejected reason=") + QLatin1String(rejectReasonName(p.reason));
    }
};

} // namespace

QString packetText(const Packet& packet) { return std::visit(TextOf{}, packet); }

} // namespace corvane
