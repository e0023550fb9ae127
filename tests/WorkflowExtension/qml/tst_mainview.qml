import QtQuick
import QtTest
import Quorvella.Extension
import QuorvellaTest

// The panel's root: the loading indicator until the service is ready, then the landing page or the
// split view, switching with the session.
TestCase {
    id: test
    name: "MainView"
    when: windowShown
    visible: true
    width: 1100
    height: 700

    Component {
        id: mainView
        MainView {}
    }

    function init() { Fakes.reset() }

    function makeView() {
        const view = createTemporaryObject(mainView, test, { viewModel: Fakes.make("RootViewModel"),
                                                             width: 1100, height: 700 })
        verify(view !== null)
        return view
    }

    function test_loadingUntilReadyThenLanding() {
        const view = makeView()
        verify(findChild(view, "loadingIndicator").visible)
        compare(findChild(view, "landingPage"), null)
        Fakes.proofService.setInitialized(true)
        tryVerify(() => findChild(view, "landingPage") !== null)
        verify(!findChild(view, "loadingIndicator").visible)
        verify(findChild(view, "loginButton").visible)
    }

    function test_storedSessionWaitsForTheServiceToo() {
        Fakes.storeSession("u-alice")
        const view = makeView()
        verify(findChild(view, "loadingIndicator").visible)
        compare(findChild(view, "contentView"), null)
        Fakes.proofService.setInitialized(true)
        tryVerify(() => findChild(view, "contentView") !== null)
    }

    function test_signInAndOutSwitchViews() {
        const view = makeView()
        Fakes.proofService.setInitialized(true)
        tryVerify(() => findChild(view, "landingPage") !== null)
        Fakes.storeSession("u-alice")
        tryVerify(() => findChild(view, "contentView") !== null)
        compare(findChild(view, "landingPage"), null)
        Fakes.storeSession("")
        tryVerify(() => findChild(view, "landingPage") !== null)
        compare(findChild(view, "contentView"), null)
        compare(Fakes.notifications(), ["userLogout"])
    }

    // LOGIN has the keys from the start: Return presses it; back from the sheet, Tab gives it its
    // ring and Space presses it.
    function test_keysPressLogin() {
        const view = makeView()
        Fakes.proofService.setInitialized(true)
        tryVerify(() => findChild(view, "landingPage") !== null)
        const login = findChild(view, "loginButton")
        const landing = view.viewModel.landingPage
        tryVerify(() => login.activeFocus)
        verify(!findChild(login, "focusRing").visible)
        keyClick(Qt.Key_Return)
        verify(landing.loginSheetIsPresented)
        landing.loginSheetIsPresented = false
        test.Window.window.requestActivate() // as the desktop does when the sheet goes
        tryVerify(() => test.Window.window.active)
        tryVerify(() => login.activeFocus)
        keyClick(Qt.Key_Tab)
        verify(login.activeFocus)
        verify(findChild(login, "focusRing").visible)
        keyClick(Qt.Key_Space)
        verify(landing.loginSheetIsPresented)
        landing.loginSheetIsPresented = false
    }
}
