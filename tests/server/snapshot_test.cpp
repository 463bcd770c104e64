/*
 * Checks which entities the server puts into a client's snapshot: by sight, by flags, through
 * portals and up to the size limit. The tests write entities straight into the game's array and
 * link them, then tick the server until the peer has decoded a newer snapshot, and compare the
 * entity numbers in it with the expected ones. The fixture is test and server in one, so its
 * changes to areas and player states act on the state that the snapshots are built from.
 */
#include <gmock/gmock.h>

#include <set>

#include "collision/collision.h"
#include "server/game.h"
#include "server/state.h"
#include "server/world.h"
#include "server_fixture/test_server.h"

using testing::ElementsAre;

namespace {

constexpr vector3_t IN_HALL = {50, 50, 0};
constexpr vector3_t IN_YARD = {600, 0, 0};
constexpr vector3_t IN_VAULT = {0, 700, 0};

class Snapshots : public testing::Test, protected TestServer {
protected:
    // The comma runs Start first, since a player can join only once the map is up.
    Snapshots() : peer{(Start(), AddPlayer("\\rate\\9000000"))} {}

    static sharedEntity_t& Place(int number, vector3_t origin, int32_t flags = 0, int32_t singleClient = 0) {
        sharedEntity_t& entity = SV_GentityNum(number);
        entity.s.number = number;
        entity.s.origin = entity.r.currentOrigin = origin;
        entity.r.svFlags = flags;
        entity.r.singleClient = singleClient;
        // Linking follows the assignments because it places the entity by them. The reference
        // returned is to the live entity, so callers can still change fields such as origin2.
        SV_LinkEntity(entity);
        return entity;
    }

    std::set<int> Seen(const TestPeer& viewer) {
        // Waiting for a time beyond the present one passes over snapshots built before the test's
        // latest changes.
        const int now = sv.time;
        EXPECT_TRUE(TickUntil([&] { return viewer.snapshot.time > now; }));
        std::set<int> numbers;
        for (const auto& [number, state] : viewer.snapshot.entities) numbers.insert(number);
        return numbers;
    }

    TestPeer& peer;
};

int AreaAt(vector3_t point) {
    return CM_LeafArea(CM_PointLeafnum(point));
}

// Linking makes a point a box of two units.
bool AnyCornerInSight(vector3_t eye, vector3_t centre) {
    for (const float x : {-1, 1})
        for (const float y : {-1, 1})
            if (SV_InPVS(eye, centre + vector3_t{x, y, 0})) return true;
    return false;
}

}  // namespace

TEST_F(Snapshots, ShowWhatIsInSightWithTheDoorShutAndOpen) {
    std::mt19937 random{1};
    std::map<int, vector3_t> places;
    // With the seed fixed, the places are the same in every run. They span x from -250.5 to 898.5
    // and y from -250.5 to 648.5, so some fall outside the rooms; those that do not link are left
    // out.
    for (int number = 100; number < 350; ++number) {
        const vector3_t place = {static_cast<float>(random() % 1150) - 250.5f,
                                 static_cast<float>(random() % 900) - 250.5f, 0};
        if (Place(number, place).r.linked) places[number] = place;
    }

    for (const bool open : {false, true}) {
        if (open) CM_AdjustAreaPortalState(AreaAt(IN_HALL), AreaAt(IN_YARD), true);
        for (const vector3_t eye : {IN_HALL, IN_YARD, IN_VAULT}) {
            SV_GameClientNum(0).origin = eye;
            std::set<int> expected;
            for (const auto& [number, place] : places)
                if (AnyCornerInSight(eye, place)) expected.insert(number);

            // Keeps the comparison below from passing on two empty sets.
            EXPECT_GT(expected.size(), 5u);
            EXPECT_EQ(Seen(peer), expected);
            // A set bit means a hidden area, and the shift binds before the mask: area 2 is bit 2
            // of byte 0.
            const bool yardHidden = peer.snapshot.hiddenAreas.at(0) >> AreaAt(IN_YARD) & 1;
            EXPECT_EQ(yardHidden, eye == IN_VAULT || (eye == IN_HALL && !open));
        }
    }
}

TEST_F(Snapshots, FlagsChooseTheReceivers) {
    TestPeer& second = AddPlayer();
    // The peer is client 0 and the second is client 1; each is sent the other's entity but not its
    // own.
    Place(0, IN_HALL);
    Place(1, IN_HALL);
    Place(100, IN_HALL, SVF_NOCLIENT);
    Place(101, IN_VAULT, SVF_BROADCAST);
    Place(102, IN_HALL, SVF_SINGLECLIENT, 1);
    Place(103, IN_HALL, SVF_NOTSINGLECLIENT, 1);
    // Client 0 fails the first flag and client 1 the second, so nobody receives it.
    Place(104, IN_HALL, SVF_SINGLECLIENT | SVF_NOTSINGLECLIENT, 1);
    Place(105, IN_HALL, SVF_CLIENTMASK, 0b10);
    Place(ENTITY_NONE, IN_HALL);
    EXPECT_THAT(Seen(peer), ElementsAre(1, 101, 103));
    EXPECT_THAT(Seen(second), ElementsAre(0, 101, 102, 105));

    // Entity 105 still carries its client mask, which has bits for clients 0 to 31 alone.
    SV_GameClientNum(0).clientNum = 32;
    EXPECT_EQ(Test_ErrorOf([&] { Tick(); }), "SVF_CLIENTMASK: clientNum >= 32");
    SV_GameClientNum(0).clientNum = -1;
    EXPECT_EQ(Test_ErrorOf([&] { Tick(); }), "SV_SvEntityForGentity: bad gEnt");
}

TEST_F(Snapshots, PortalsAddTheirViews) {
    Place(100, IN_YARD);
    Place(101, IN_VAULT);
    // The views chain: 104 in the hall shows the vault, where 102 shows the yard, where 103 leads
    // back to the hall and adds nothing new. The door stays shut throughout.
    Place(102, IN_VAULT, SVF_PORTAL).s.origin2 = IN_YARD;
    Place(103, IN_YARD, SVF_PORTAL).s.origin2 = IN_HALL;
    sharedEntity_t& portal = Place(104, {100, 0, 0}, SVF_PORTAL);
    portal.s.origin2 = IN_VAULT;
    EXPECT_THAT(Seen(peer), ElementsAre(100, 101, 102, 103, 104));

    // The portal is 100 units from the eye, just past this limit, so it is seen but not looked
    // through. At 0, as before, there was no limit.
    portal.s.generic1 = 99;
    EXPECT_THAT(Seen(peer), ElementsAre(104));

    Place(0, IN_HALL, SVF_SELF_PORTAL2_Y3E).r.s.origin2 = IN_VAULT;
    EXPECT_THAT(Seen(peer), ElementsAre(101, 102, 104));
}

TEST_F(Snapshots, HoldAtMost256EntitiesAndNoBaseThatIsGone) {
    // Three talkative frames give the server a fresh acknowledgement. In silence its base stays
    // put while the sequence runs on, so the age grows by one a frame until the server sends a
    // full snapshot.
    const auto baseAgeAfterSilence = [&](int frames) {
        peer.silent = false;
        Tick(3);
        peer.silent = true;
        Tick(frames);
        return peer.snapshot.baseAge;
    };
    EXPECT_EQ(baseAgeAfterSilence(28), 28);
    EXPECT_EQ(baseAgeAfterSilence(29), 0);

    // Another client's snapshots fill the ring of states while this one waits for its second.
    for (int number = 20; number < 1020; ++number) Place(number, IN_HALL).s.frame = number;
    peer.silent = false;
    TestPeer& rare = AddPlayer("\\snaps\\2\\rate\\9000000");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Seen(rare).size(), 256u);
        EXPECT_EQ(rare.snapshot.baseAge, 0);
    }
    EXPECT_EQ(peer.snapshot.baseAge, 1);
    // The lowest numbers win: 20 to 275 are 256 entities. The frame equals the number, so a state
    // taken from a wrong slot would show.
    EXPECT_EQ(peer.snapshot.entities.rbegin()->second.frame, 275);
}
