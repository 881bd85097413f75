import {createRoot} from 'react-dom/client';
import {App} from './App.jsx';
import {installBridge} from './bridge.js';
import {startHeartbeat} from './heartbeat.js';
import {startLanguage} from './i18n.js';
import {startAppLock} from './lock/appLock.js';
import {startRouter} from './router.js';
import {startSnapshot} from './snapshot.js';
import './styles/app.css';

document.title = 'Quorl';
startLanguage();
startRouter();
if (window.__QUORL__) {
  installBridge(window.__QUORL__);
  startHeartbeat();
  startAppLock();
  startSnapshot();
}
createRoot(document.getElementById('root')).render(<App />);
